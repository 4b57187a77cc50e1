// Whole sign-in attempts on the real port 8888: a stand-in browser follows
// the authorization URL to a fake accounts service over HTTPS, is redirected
// to the loopback listener, and records what the listener answered; the
// service then gives each kind of token answer.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <set>

#include "signin/fake_accounts.hpp"
#include "signin/flow.hpp"
#include "signin/pkce.hpp"
#include "signin/test_loopback.hpp"
#include "support/os_error.hpp"
#include "support/url.hpp"

namespace corvane::signin {
namespace {

using namespace std::chrono_literals;

// Runs whole attempts through run_sign_in and login_spotify and checks both ends of each: the
// returned result, and what the browser and the accounts service saw. The fixture puts the fake
// service's address and CA file into FlowSettings, while StandInBrowser supplies the hooks by
// which the flow opens a URL and reports that it is listening. The open hook starts the browser's
// thread, which connects to the callback port after the listening signal. A test calls finish()
// before it reads the recorded visit, since that thread writes it. The callback port is fixed, so
// the fixture holds a PortLock for the length of a test.
const std::string kClientId = "0123456789abcdef0123456789abcdef";

// The first pair with the name wins. A URL that does not parse, a missing query and a missing name
// give the same empty string, so callers that depend on a value being there also check its size,
// as the token test does for the verifier and the state.
std::string query_value(const std::string& url, const std::string& name) {
  const auto parsed = parse_url(url);
  if (!parsed) return "";
  for (auto& [n, v] : form_parse(parsed->query.value_or(""))) {
    if (n == name) return v;
  }
  return "";
}

// The user's browser. Asked to open the authorization URL, it requests it
// from the accounts service (or, for tests without one, makes the redirect
// itself), waits until the listener is bound, and then follows the redirect
// to 127.0.0.1:8888 like a browser would.
class StandInBrowser {
 public:
  // Makes the callback target from the authorization URL's state.
  using DirectRedirect = std::function<std::string(const std::string& state)>;

  // An empty DirectRedirect is what makes browse() ask the accounts service. A test passes one
  // when the service is stopped or its authorization step is not the subject.
  StandInBrowser(std::string ca_file, DirectRedirect direct = {})
      : ca_file_(std::move(ca_file)), direct_(std::move(direct)) {}
  // Gives the signal itself, so that a browser still waiting for a listener that was never bound
  // is let go at once instead of after 10 s. The join must follow, because destroying a joinable
  // std::thread ends the program.
  ~StandInBrowser() {
    listening_.set_value_once();
    if (thread_.joinable()) thread_.join();
  }

  // Both callbacks hold `this`, so the browser must outlive the attempt that uses them. The open
  // callback has to return at once: the flow binds the port after it, and a callback that waited
  // for the listener would hold up the very bind it waits for. The cancel member stays empty
  // unless a test sets it.
  Hooks hooks() {
    return Hooks{
        [this](const std::string& url) -> std::expected<void, std::string> {
          // Written before the thread starts, which lets browse() read it without a lock.
          opened_url = url;
          // One browser serves one attempt: a second open would assign over a joinable thread and
          // end the program.
          thread_ = std::thread([this] { browse(); });
          return {};
        },
        [this] { listening_.set_value_once(); },
    };
  }

  // Blocks until the browser has finished with the listener's answer.
  void finish() {
    // The join is also what makes `location` and `visit` readable here without a lock. The check
    // covers an attempt that ended before the browser was asked to open anything.
    if (thread_.joinable()) thread_.join();
  }

  std::string opened_url;
  std::string location;  // the redirect the accounts service sent
  // Keeps its initial value when browse() leaves early, so a test that needs proof of a connection
  // checks `connected` as well as the received bytes.
  test::BrowserVisit visit;

 private:
  // A signal that may be given more than once. Both the listening hook and the destructor give it,
  // and a second set_value() on a bare promise would throw; call_once turns the repeat into
  // nothing.
  struct Once {
    std::promise<void> promise;
    // Initialized from `promise`, so it must stay declared after it.
    std::shared_future<void> future = promise.get_future().share();
    std::once_flag flag;
    void set_value_once() {
      std::call_once(flag, [this] { promise.set_value(); });
    }
  };

  // Runs on thread_. The redirect is fetched first and followed after the listening signal,
  // because the flow opens the browser before it binds and an earlier connection could be refused.
  void browse() {
    if (direct_) {
      // The state is read back from the authorization URL, so a direct redirect can match the
      // attempt without any accounts service.
      location = "http://127.0.0.1:8888" + direct_(query_value(opened_url, "state"));
    } else {
      location = follow_authorization_url();
    }
    // The bound ends the thread when no listener appears; `visit` is then left untouched.
    if (listening_.future.wait_for(10s) != std::future_status::ready) return;
    const auto url = parse_url(location);
    if (!url) return;
    const Url& redirect = *url;
    const std::string target = redirect.path_text() + (redirect.query ? "?" + *redirect.query : "");
    visit = test::visit("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:8888\r\nAccept: text/html\r\n\r\n");
  }

  // Relies on libcurl not following redirects by default: the transfer ends at the service's
  // answer, and the address it points to is read from the handle. A failed transfer and an answer
  // without a redirect both give an empty string.
  std::string follow_authorization_url() {
    const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    curl_easy_setopt(curl.get(), CURLOPT_URL, opened_url.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_CAINFO, ca_file_.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 10L);
    // This runs beside the test's main thread, and libcurl's timeouts must not use process-wide
    // signals there.
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    // The plus sign turns the lambda into the plain function pointer that a variadic call needs.
    // Returning s * n reports the body as consumed; without a callback libcurl would print it to
    // stdout.
    curl_easy_setopt(
        curl.get(), CURLOPT_WRITEFUNCTION, +[](char*, std::size_t s, std::size_t n, void*) { return s * n; });
    if (curl_easy_perform(curl.get()) != CURLE_OK) return "";
    char* redirect = nullptr;
    curl_easy_getinfo(curl.get(), CURLINFO_REDIRECT_URL, &redirect);
    // The pointer belongs to the curl handle. The string is built from it before the unique_ptr
    // releases the handle on return.
    return redirect ? redirect : "";
  }

  std::string ca_file_;
  DirectRedirect direct_;
  Once listening_;
  std::thread thread_;
};

class SignInFlow : public ::testing::Test {
 protected:
  // A skip here keeps the test body from running, so the bodies can use accounts_ without a null
  // check. The settings belong to a fixture object made anew for each test, so changes to them do
  // not leak into the next one.
  void SetUp() override {
    if (!ca_.ok) GTEST_SKIP() << "could not make a test CA with the openssl command";
    accounts_ = std::make_unique<test::FakeAccounts>(ca_);
    settings_.accounts_url = accounts_->base_url();
    settings_.ca_file = ca_.ca_file;
  }

  // Declared first and so destroyed last: the port stays reserved until the fake service is gone.
  test::PortLock lock_;
  const test::TestCa& ca_ = test::TestCa::get();
  // Held by pointer so that a test can stop the service or replace it. A replacement has its own
  // base URL, which must then be copied into settings_ again.
  std::unique_ptr<test::FakeAccounts> accounts_;
  FlowSettings settings_;
};

const std::vector<std::pair<std::string, std::string>> kJsonType = {{"Content-Type", "application/json"}};

// One row of the token table: the service's answer and the single string that run_sign_in's value
// or error is folded into.
struct TokenCase {
  std::string name;
  test::Reply reply;
  std::string expected;  // the token result, or "error: <text>"
};

TEST_F(SignInFlow, EachTokenAnswerGivesItsExactResult) {
  const std::string mismatch = "error: Other error: Unexpected response Content-Type: ";
  const std::vector<TokenCase> cases = {
      {"full token",
       {200, kJsonType,
        R"({"access_token":"BQD\u00e9\"x","token_type":"Bearer","expires_in":3600,"refresh_token":"AQC","scope":"streaming user-read-email"})"},
       "{\"access_token\":\"BQD\xC3\xA9\\\"x\",\"token_type\":\"bearer\",\"expires_in\":3600,\"refresh_token\":\"AQC\","
       "\"scope\":\"streaming user-read-email\"}"},
      {"extra members dropped",
       {200, kJsonType,
        R"({"extra":{"a":[1]},"access_token":"A","token_type":"Bearer","expires_in":1,"id_token":"x"})"},
       R"({"access_token":"A","token_type":"bearer","expires_in":1})"},
      {"no expires_in",
       {200, kJsonType, R"({"access_token":"A","token_type":"bearer","scope":""})"},
       R"({"access_token":"A","token_type":"bearer","scope":""})"},
      {"null members",
       {200, kJsonType,
        R"({"access_token":"A","token_type":"Bearer","expires_in":null,"refresh_token":null,"scope":null})"},
       R"({"access_token":"A","token_type":"bearer"})"},
      {"text/html",
       {200, {{"Content-Type", "text/html"}}, R"({"access_token":"A","token_type":"Bearer"})"},
       mismatch + "\"text/html\", should be `application/json`"},
      {"upper-case JSON type with a charset",
       {200, {{"Content-Type", "APPLICATION/JSON; charset=UTF-8"}}, R"({"access_token":"A","token_type":"Bearer"})"},
       R"({"access_token":"A","token_type":"bearer"})"},
      {"no Content-Type",
       {200, {}, R"({"access_token":"A","token_type":"Bearer"})"},
       R"({"access_token":"A","token_type":"bearer"})"},
      {"200 empty body", {200, kJsonType, ""}, "error: Other error: Server returned empty response body"},
      {"200 not a token", {200, kJsonType, R"({"access_token":"A"})"}, "error: Failed to parse server response"},
      {"400 JSON error",
       {400, kJsonType, R"({"error":"invalid_grant","error_description":"Invalid authorization code"})"},
       "error: Server returned error response"},
      {"400 empty body", {400, kJsonType, ""}, "error: Other error: Server returned empty error response"},
      {"500 HTML",
       {500, {{"Content-Type", "text/html"}}, "<html><body>Internal error</body></html>"},
       "error: Failed to parse server response"},
      {"redirect not followed",
       {302, {{"Location", "/api/token"}}, ""},
       "error: Other error: Server returned empty error response"},
  };

  // Sets drop duplicates, so a size equal to the number of cases after the loop proves that no
  // value came twice.
  std::set<std::string> verifiers, states;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh service for each row starts with an empty request list, which is what lets the count
    // below be exact.
    accounts_ = std::make_unique<test::FakeAccounts>(ca_);
    settings_.accounts_url = accounts_->base_url();
    accounts_->set_token_reply(c.reply);
    StandInBrowser browser(ca_.ca_file);

    const auto result = run_sign_in(kClientId, browser.hooks(), settings_);
    // Must come before any read of browser.visit, which the browser's thread is still filling
    // until then.
    browser.finish();
    const std::string got = result ? *result : "error: " + result.error();
    EXPECT_EQ(got, c.expected);

    // The browser sees the success page only after a successful exchange.
    EXPECT_TRUE(browser.visit.connected);
    EXPECT_EQ(
        browser.visit.received,
        result ? "HTTP/1.1 200 OK\r\nContent-Length: 44\r\n\r\nLogin successful! You can close this window." : "");
    EXPECT_TRUE(test::nothing_listens(test::kCallbackPort));

    // What went to the accounts service: the authorization request, then one
    // token request carrying the redirect's code and this attempt's verifier.
    const auto requests = accounts_->requests();
    // An ASSERT because both entries are indexed below. The count also proves the redirect row:
    // following its 302 would have added a third request.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(accounts_->base_url() + requests[0].target, browser.opened_url);
    const auto& token = requests[1];
    EXPECT_EQ(token.method, "POST");
    EXPECT_EQ(token.target, "/api/token");
    // Collected in the order received, because the position and the number of headers are checked
    // as well as their values.
    std::vector<std::string> names;
    for (const auto& [name, value] : token.headers) {
      names.push_back(name);
      if (name == "Accept") {
        EXPECT_EQ(value, "application/json");
      }
      if (name == "Content-Type") {
        EXPECT_EQ(value, "application/x-www-form-urlencoded");
      }
    }
    const auto accept = std::find(names.begin(), names.end(), "Accept");
    const auto type = std::find(names.begin(), names.end(), "Content-Type");
    EXPECT_TRUE(accept != names.end() && type != names.end() && accept < type);
    // libcurl adds an Accept header of its own unless it is replaced, so a second one would show
    // here.
    EXPECT_EQ(std::count(names.begin(), names.end(), "Accept"), 1);
    EXPECT_EQ(std::find(names.begin(), names.end(), "Authorization"), names.end());

    // The form body is put behind a dummy address so that query_value can read it as a query.
    const std::string verifier = query_value("http://x/?" + token.body, "code_verifier");
    const std::string state = query_value(browser.opened_url, "state");
    // The exact bytes, order included. The code arrived in the redirect as AQ-b+c%2Fd%2Be, which
    // decodes to "AQ-b c/d+e"; encoding it again must give the same text, with the space as a plus
    // sign and the real plus sign as %2B.
    EXPECT_EQ(token.body, "grant_type=authorization_code&code=AQ-b+c%2Fd%2Be&code_verifier=" + verifier +
                              "&client_id=" + kClientId + "&redirect_uri=http%3A%2F%2F127.0.0.1%3A8888%2Fcallback");
    // Ties the two requests together: the verifier sent last must hash to the challenge sent
    // first, or a real service would refuse the exchange.
    EXPECT_EQ(code_challenge_s256(verifier), query_value(browser.opened_url, "code_challenge"));
    // 43 characters is the shortest verifier PKCE allows, and the length of 32 bytes in unpadded
    // base64url.
    EXPECT_EQ(verifier.size(), 43u);
    EXPECT_EQ(state.size(), 22u);
    verifiers.insert(verifier);
    states.insert(state);
  }
  // No two attempts share a verifier or a state.
  EXPECT_EQ(verifiers.size(), cases.size());
  EXPECT_EQ(states.size(), cases.size());
}

// The three redirects carry a state with one character too many, no state, and the right state
// with an error in place of a code. The last one shows that a matching state alone does not lead
// to a token request.
TEST_F(SignInFlow, RedirectsThatDoNotMatchMakeNoTokenRequest) {
  const std::vector<std::pair<test::FakeAccounts::RedirectFor, std::string>> cases = {
      {[](const std::string& state) { return "http://127.0.0.1:8888/callback?code=c&state=" + state + "x"; },
       "State mismatch"},
      {[](const std::string&) { return "http://127.0.0.1:8888/callback?code=c"; }, "State mismatch"},
      {[](const std::string& state) { return "http://127.0.0.1:8888/callback?error=access_denied&state=" + state; },
       "No code found"},
  };
  for (const auto& [redirect, text] : cases) {
    accounts_->set_redirect(redirect);
    // A good token is ready on purpose: an attempt that wrongly went on would succeed and fail the
    // test plainly.
    accounts_->set_token_reply({200, kJsonType, R"({"access_token":"A","token_type":"Bearer"})"});
    StandInBrowser browser(ca_.ca_file);
    const auto result = run_sign_in(kClientId, browser.hooks(), settings_);
    browser.finish();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), text);
    EXPECT_EQ(browser.visit.received, "");
    EXPECT_TRUE(accounts_->token_requests().empty());
    EXPECT_TRUE(test::nothing_listens(test::kCallbackPort));
  }
}

TEST_F(SignInFlow, TransportFailuresGiveRequestFailed) {
  // Starts at the path because browse() puts the scheme, host and port in front.
  const auto good_redirect = [](const std::string& state) { return "/callback?code=c&state=" + state; };

  // Nothing listens at the accounts service's address.
  {
    FlowSettings refused = settings_;
    // Copied before the reset, since the service can no longer be asked for its address once it is
    // destroyed.
    const std::string closed = accounts_->base_url();
    accounts_.reset();
    refused.accounts_url = closed;
    StandInBrowser browser(ca_.ca_file, good_redirect);
    const auto result = run_sign_in(kClientId, browser.hooks(), refused);
    browser.finish();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "Request failed");
    EXPECT_EQ(browser.visit.received, "");
    EXPECT_TRUE(test::nothing_listens(test::kCallbackPort));
    // The blocks below need a running service again, at its new address.
    accounts_ = std::make_unique<test::FakeAccounts>(ca_);
    settings_.accounts_url = accounts_->base_url();
  }
  // A certificate the token request does not trust.
  {
    FlowSettings untrusted = settings_;
    // Without the CA file the test CA's certificate cannot be verified. The browser is not
    // affected, as its redirect is made directly.
    untrusted.ca_file.reset();
    accounts_->set_token_reply({200, kJsonType, R"({"access_token":"A","token_type":"Bearer"})"});
    StandInBrowser browser(ca_.ca_file, good_redirect);
    const auto result = run_sign_in(kClientId, browser.hooks(), untrusted);
    browser.finish();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "Request failed");
    EXPECT_TRUE(accounts_->token_requests().empty());
  }
  // The service takes the request and never answers: the bound ends it.
  {
    FlowSettings impatient = settings_;
    impatient.token_wait = 500ms;
    test::Reply hang;
    hang.hang = true;
    accounts_->set_token_reply(hang);
    StandInBrowser browser(ca_.ca_file, good_redirect);
    const auto result = run_sign_in(kClientId, browser.hooks(), impatient);
    browser.finish();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "Request failed");
    // The request did arrive, so it was the wait for an answer that ran out and not the
    // connection.
    EXPECT_EQ(accounts_->token_requests().size(), 1u);
    EXPECT_EQ(browser.visit.received, "");
    EXPECT_TRUE(test::nothing_listens(test::kCallbackPort));
  }
}

TEST_F(SignInFlow, FailuresBeforeTheCallback) {
  // A base URL that does not parse: the browser is never asked to open.
  {
    FlowSettings broken = settings_;
    broken.accounts_url = "accounts.example";
    bool opened = false;
    // The listening callback is left out here and in other tests; the flow accepts hooks without
    // one.
    Hooks hooks{[&](const std::string&) -> std::expected<void, std::string> {
      opened = true;
      return {};
    }};
    const auto result = run_sign_in(kClientId, hooks, broken);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "relative URL without a base");
    EXPECT_FALSE(opened);
  }
  // The opener fails: its text, and nothing is bound.
  {
    bool listened = false;
    Hooks hooks{
        [](const std::string&) -> std::expected<void, std::string> { return std::unexpected(os_error_text(ENOENT)); },
        [&] { listened = true; }};
    const auto result = run_sign_in(kClientId, hooks, settings_);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "No such file or directory (os error 2)");
    EXPECT_FALSE(listened);
  }
  // Nobody is redirected within the (shortened) wait.
  {
    FlowSettings quick = settings_;
    // Shortens the listener's own wait, not token_wait, which has not begun at this point.
    quick.listener.accept_wait = 300ms;
    Hooks hooks{[](const std::string&) -> std::expected<void, std::string> { return {}; }};
    const auto result = run_sign_in(kClientId, hooks, quick);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), kAcceptTimedOut);
    EXPECT_TRUE(test::nothing_listens(test::kCallbackPort));
  }
}

// The order is forced by two promises: the first attempt reports that it is bound, the second runs
// and fails, and then the first browser is let go. Without the hold the first attempt could finish
// and free the port before the second tried to bind.
TEST_F(SignInFlow, ASecondAttemptWhileOneWaitsFailsAtItsBind) {
  accounts_->set_token_reply({200, kJsonType, R"({"access_token":"first","token_type":"Bearer"})"});
  StandInBrowser first_browser(ca_.ca_file);
  std::promise<void> first_listening;
  Hooks first_hooks = first_browser.hooks();
  // Saved before the hook is replaced, because the new hook must still pass the signal on to the
  // browser in the end.
  auto browser_signal = first_hooks.on_listening;
  // Hold the first browser back until the second attempt has failed.
  std::promise<void> second_done;
  std::thread releaser;
  first_hooks.on_listening = [&] {
    first_listening.set_value();
    // Waits on a thread of its own so that the hook returns and the first attempt goes on to wait
    // for its redirect.
    releaser = std::thread([browser_signal, done = second_done.get_future()] {
      done.wait();
      browser_signal();
    });
  };
  auto first = std::async(std::launch::async, [&] { return run_sign_in(kClientId, first_hooks, settings_); });
  ASSERT_EQ(first_listening.get_future().wait_for(10s), std::future_status::ready);

  bool second_opened = false;
  Hooks second_hooks{[&](const std::string&) -> std::expected<void, std::string> {
    second_opened = true;
    return {};
  }};
  const auto second = run_sign_in(kClientId, second_hooks, settings_);
  // Comes before the assertions: an ASSERT returns from the test, and the first browser would then
  // still be held back.
  second_done.set_value();
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), os_error_text(EADDRINUSE));
  EXPECT_TRUE(second_opened);  // the browser page was opened before the bind

  // get() also makes the assignment to `releaser`, done on the attempt's thread, visible here
  // before the join.
  const auto result = first.get();
  releaser.join();
  first_browser.finish();
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(*result, R"({"access_token":"first","token_type":"bearer"})");
  EXPECT_TRUE(test::nothing_listens(test::kCallbackPort));
}

// A cancel ends the attempt with its text wherever the attempt is: before the
// browser opens, waiting for the redirect, or in the token request (which
// would otherwise run to its 30 s bound and answer "Request failed"). The
// browser gets no answer and the port is free again.
TEST_F(SignInFlow, ACancelEndsTheAttemptWhereverItWaits) {
  // Before the browser is asked to open.
  {
    auto cancel = std::make_shared<CancelSignal>();
    // Cancelled before the attempt starts, which shows that the signal is remembered and not just
    // delivered to a waiting attempt.
    cancel->cancel();
    bool opened = false;
    Hooks hooks{[&](const std::string&) -> std::expected<void, std::string> {
                  opened = true;
                  return {};
                },
                {},
                cancel};
    const auto result = run_sign_in(kClientId, hooks, settings_);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), kCancelled);
    EXPECT_FALSE(opened);
  }
  // Waiting for the redirect.
  {
    auto cancel = std::make_shared<CancelSignal>();
    Hooks hooks{[](const std::string&) -> std::expected<void, std::string> { return {}; },
                [cancel] {
                  // The detached thread owns a share of the signal, so it stays valid even if this
                  // block ends first. The cancel is given from outside the hook, after a pause
                  // that lets the attempt get into its wait.
                  std::thread([cancel] {
                    std::this_thread::sleep_for(100ms);
                    cancel->cancel();
                  }).detach();
                },
                cancel};
    const auto result = run_sign_in(kClientId, hooks, settings_);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), kCancelled);
    EXPECT_TRUE(test::nothing_listens(test::kCallbackPort));
  }
  // In the token request, which the service holds without answering.
  {
    test::Reply hang;
    hang.hang = true;
    accounts_->set_token_reply(hang);
    auto cancel = std::make_shared<CancelSignal>();
    StandInBrowser browser(ca_.ca_file);
    Hooks hooks = browser.hooks();
    hooks.cancel = cancel;
    auto attempt = std::async(std::launch::async, [&] { return run_sign_in(kClientId, hooks, settings_); });
    // Polls for up to 10 s until the service has the token request, so that the cancel meets an
    // attempt that is past the redirect.
    for (int i = 0; i < 1000 && accounts_->token_requests().empty(); ++i) std::this_thread::sleep_for(10ms);
    ASSERT_EQ(accounts_->token_requests().size(), 1u);
    cancel->cancel();
    const auto result = attempt.get();
    browser.finish();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), kCancelled);
    EXPECT_EQ(browser.visit.received, "");
    EXPECT_TRUE(test::nothing_listens(test::kCallbackPort));
  }
}

// The one test that goes through login_spotify, which takes no settings argument.
TEST_F(SignInFlow, LoginSpotifyReadsItsSettingsFromTheEnvironment) {
  accounts_->set_token_reply({200, kJsonType, R"({"access_token":"env","token_type":"Bearer","expires_in":60})"});
  ::setenv("CORVANE_SPOTIFY_ACCOUNTS_URL", accounts_->base_url().c_str(), 1);
  ::setenv("SSL_CERT_FILE", ca_.ca_file.c_str(), 1);
  StandInBrowser browser(ca_.ca_file);
  const auto result = login_spotify(kClientId, browser.hooks());
  browser.finish();
  ::setenv("CORVANE_SPOTIFY_ACCOUNTS_URL", "not a url", 1);
  const auto broken =
      login_spotify(kClientId, Hooks{[](const std::string&) -> std::expected<void, std::string> { return {}; }});
  ::unsetenv("CORVANE_SPOTIFY_ACCOUNTS_URL");
  ::unsetenv("SSL_CERT_FILE");

  // The checks wait until both variables are unset. An ASSERT that returned earlier would leave
  // them in place for later tests in the same process.
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(*result, R"({"access_token":"env","token_type":"bearer","expires_in":60})");
  EXPECT_TRUE(browser.opened_url.starts_with(accounts_->base_url() + "/authorize?response_type=code&client_id="));
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error(), "relative URL without a base");
  // With the variables gone the defaults return: the public accounts service and no CA file.
  EXPECT_EQ(settings_from_environment().accounts_url, "https://accounts.spotify.com");
  EXPECT_FALSE(settings_from_environment().ca_file);
}

}  // namespace
}  // namespace corvane::signin
