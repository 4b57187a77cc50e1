// Staying signed in: the refresh request at the accounts service, and the
// places the refresh token is kept between runs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <ranges>
#include <string>
#include <thread>

#include "bridge/kept_sign_in.hpp"
#include "keyring/refresh_token_store.hpp"
#include "signin/cancel.hpp"
#include "signin/fake_accounts.hpp"
#include "signin/refresh.hpp"
#include "support/url.hpp"

namespace corvane {
namespace {

namespace fs = std::filesystem;

const std::vector<std::pair<std::string, std::string>> kJsonType = {{"Content-Type", "application/json"}};

class RefreshRequest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ca_.ok) GTEST_SKIP() << "could not make a test CA with the openssl command";
    accounts_ = std::make_unique<test::FakeAccounts>(ca_);
    settings_.accounts_url = accounts_->base_url();
    settings_.ca_file = ca_.ca_file;
  }

  const test::TestCa& ca_ = test::TestCa::get();
  std::unique_ptr<test::FakeAccounts> accounts_;
  signin::FlowSettings settings_;
};

TEST_F(RefreshRequest, SendsTheRefreshGrantAsAPublicClient) {
  accounts_->set_token_reply({200, kJsonType, R"({"access_token":"A2","token_type":"Bearer","expires_in":3600})"});
  auto token = signin::refresh_access_token("client 1", "R&1", settings_);
  ASSERT_TRUE(token) << token.error();
  EXPECT_EQ(token->access_token, "A2");
  EXPECT_EQ(token->expires_in, 3600u);

  const auto sent = accounts_->token_requests();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "POST");
  EXPECT_EQ(sent[0].target, "/api/token");
  const FormPairs expected = {{"grant_type", "refresh_token"}, {"refresh_token", "R&1"}, {"client_id", "client 1"}};
  EXPECT_EQ(form_parse(sent[0].body), expected);
  std::vector<std::string> names;
  for (const auto& [name, value] : sent[0].headers) {
    if (name == "Accept" || name == "Content-Type" || name == "Authorization") names.push_back(name + ": " + value);
  }
  EXPECT_EQ(names,
            (std::vector<std::string>{"Accept: application/json", "Content-Type: application/x-www-form-urlencoded"}));
}

TEST_F(RefreshRequest, EachAnswerGivesItsTokenOrText) {
  struct Case {
    test::Reply reply;
    std::string expected;  // an access token, or "error: <text>"
  };
  const std::vector<Case> cases = {
      {{200, kJsonType, R"({"access_token":"A","token_type":"Bearer","refresh_token":"R2"})"}, "A"},
      {{400, kJsonType, R"({"error":"invalid_grant","error_description":"Refresh token revoked"})"},
       "error: Sign-in expired"},
      {{400, kJsonType, R"({"error":"invalid_client"})"}, "error: Server returned error response"},
      {{500, {{"Content-Type", "text/html"}}, "<html>oops</html>"}, "error: Failed to parse server response"},
      {{200, kJsonType, ""}, "error: Other error: Server returned empty response body"},
      {{200, kJsonType, R"({"token_type":"Bearer"})"}, "error: Failed to parse server response"},
  };
  for (const auto& c : cases) {
    accounts_->set_token_reply(c.reply);
    auto token = signin::refresh_access_token("id", "R", settings_);
    EXPECT_EQ(token ? token->access_token : "error: " + token.error(), c.expected) << c.reply.body;
  }
}

TEST_F(RefreshRequest, ACancelGivesUpARequestTheServiceNeverAnswers) {
  accounts_->set_token_reply({.status = 200, .headers = {}, .body = "", .hang = true});
  settings_.token_wait = std::chrono::minutes(2);
  signin::CancelSignal cancel;
  const auto started = std::chrono::steady_clock::now();
  std::thread canceller([&] {
    while (accounts_->token_requests().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    cancel.cancel();
  });
  auto token = signin::refresh_access_token("id", "R", settings_, &cancel);
  canceller.join();
  ASSERT_FALSE(token);
  EXPECT_EQ(token.error(), "Request failed");
  // Generous: without the cancel it would wait the two minutes.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
}

TEST_F(RefreshRequest, AnUnreachableServiceIsARequestFailure) {
  settings_.accounts_url = "https://127.0.0.1:1";
  auto token = signin::refresh_access_token("id", "R", settings_);
  ASSERT_FALSE(token);
  EXPECT_EQ(token.error(), "Request failed");
}

// A fresh folder per test, removed afterwards.
class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/corvane-keyring-XXXXXX";
    path_ = ::mkdtemp(pattern);
  }
  ~TempDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

std::string read_text(const fs::path& file) {
  std::ifstream in(file);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The token kept for `client`, "" for none, "error: <text>" for a failure.
std::string kept_token(keyring::RefreshTokenStore& store, std::string_view client) {
  auto found = store.find(client);
  if (!found) return "error: " + found.error();
  const std::optional<keyring::KeptToken>& token = *found;
  return token ? token->refresh_token.value() : "";
}

// The consent date kept with `client`'s token (nothing for a token kept without
// one); a failure of the test when the store fails or keeps no token for it.
std::optional<std::int64_t> kept_consent(keyring::RefreshTokenStore& store, std::string_view client) {
  auto found = store.find(client);
  if (!found) {
    ADD_FAILURE() << "finding " << client << "'s token failed: " << found.error();
    return std::nullopt;
  }
  const std::optional<keyring::KeptToken>& token = *found;
  if (!token) {
    ADD_FAILURE() << "no token kept for " << client;
    return std::nullopt;
  }
  return token->consented_at;
}

TEST(RefreshTokenFile, KeepsOneTokenPerClientWithItsConsentReadableByTheUserOnly) {
  TempDir dir;
  keyring::RefreshTokenStore store({.fallback_dir = dir.path(), .try_secret_service = false});
  ASSERT_EQ(store.keep("a", "token-a", 1000), keyring::Backend::File);
  ASSERT_TRUE(store.keep("b", "token-b", 2000));
  ASSERT_TRUE(store.keep("a", "token-a2", 3000));  // replaces a's, keeps b's

  EXPECT_EQ(kept_token(store, "a"), "token-a2");
  EXPECT_EQ(kept_consent(store, "a"), 3000);
  EXPECT_EQ(kept_token(store, "b"), "token-b");
  EXPECT_EQ(kept_consent(store, "b"), 2000);
  EXPECT_EQ(kept_token(store, "c"), "");

  const fs::path file = store.fallback_path().value();
  EXPECT_EQ(nlohmann::json::parse(read_text(file)),
            nlohmann::json::parse(R"({"a":{"refresh_token":"token-a2","consented_at":3000},
                                      "b":{"refresh_token":"token-b","consented_at":2000}})"));
  struct stat info{};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600);
  // Replaced by renaming a whole new file: nothing else is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator{}), 1);

  ASSERT_TRUE(store.forget_all());
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(kept_token(store, "a"), "");
}

TEST(RefreshTokenFile, ATokenKeptByAnEarlierVersionHasNoConsentDate) {
  TempDir dir;
  keyring::RefreshTokenStore store({.fallback_dir = dir.path(), .try_secret_service = false});
  std::ofstream(store.fallback_path().value()) << R"({"a":"old-token","b":{"refresh_token":"new","consented_at":7}})";
  EXPECT_EQ(kept_token(store, "a"), "old-token");
  EXPECT_EQ(kept_consent(store, "a"), std::nullopt);
  EXPECT_EQ(kept_consent(store, "b"), 7);
}

// A file that cannot be read or parsed is moved aside, never overwritten:
// the copy holds exactly what was there, readable by the user only.
TEST(RefreshTokenFile, ADamagedFileIsSetAsideAndNeverOverwritten) {
  const std::vector<std::string> damaged = {"{\"a\": \"tok", "[\"a\",\"b\"]", "", "null", "\xff\xfe"};
  for (const auto& text : damaged) {
    TempDir dir;
    keyring::RefreshTokenStore store({.fallback_dir = dir.path(), .try_secret_service = false});
    const fs::path file = store.fallback_path().value();
    std::ofstream(file) << text;
    EXPECT_EQ(kept_token(store, "a"), "") << text;
    ASSERT_EQ(store.set_aside().size(), 1u) << text;
    const fs::path copy = store.set_aside()[0].copy;
    EXPECT_EQ(store.set_aside()[0].file, file);
    EXPECT_TRUE(copy.filename().string().starts_with("spotify-sign-in.json.damaged-")) << copy;
    EXPECT_EQ(read_text(copy), text);
    struct stat info{};
    ASSERT_EQ(::stat(copy.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600);

    // A second damaged file in the same second gets a name of its own.
    std::ofstream(file) << text;
    ASSERT_TRUE(store.keep("a", "fresh", 1));
    ASSERT_EQ(store.set_aside().size(), 2u);
    EXPECT_NE(store.set_aside()[1].copy, copy);
    EXPECT_EQ(read_text(copy), text);
    EXPECT_EQ(kept_token(store, "a"), "fresh");
  }
}

// Only damage sends the file aside. One that cannot be opened or read is not
// damaged: the store fails with the reason, and the file, which may hold a
// good sign-in, stays as it is, unwritten.
TEST(RefreshTokenFile, AFileThatCannotBeReadIsLeftAsItIs) {
  struct Case {
    const char* why;
    std::function<void(const fs::path& file)> make;  // puts the obstacle in place
    std::function<void()> lift = [] {};              // and takes it away again
  };
  std::vector<int> held;  // every descriptor the process may open, while the limit is low
  struct rlimit old_limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old_limit), 0);
  const std::vector<Case> cases = {
      {"a folder in its place", [](const fs::path& file) { fs::create_directory(file); }},
      {"too many files open",
       [&](const fs::path& file) {
         std::ofstream(file) << R"({"a":{"refresh_token":"good","consented_at":5}})";
         struct rlimit low = {64, old_limit.rlim_max};
         ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
         for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) held.push_back(fd);
       },
       [&] {
         for (int fd : held) ::close(fd);
         held.clear();
         ::setrlimit(RLIMIT_NOFILE, &old_limit);
       }},
  };
  for (const auto& c : cases) {
    TempDir dir;
    keyring::RefreshTokenStore store({.fallback_dir = dir.path(), .try_secret_service = false});
    const fs::path file = store.fallback_path().value();
    c.make(file);
    const auto found = store.find("a");
    const auto kept = store.keep("a", "fresh", 1);
    c.lift();
    EXPECT_FALSE(found) << c.why;
    EXPECT_FALSE(kept) << c.why;
    EXPECT_TRUE(store.set_aside().empty()) << c.why;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator{}), 1) << c.why;
    if (fs::is_regular_file(file)) {
      EXPECT_EQ(kept_token(store, "a"), "good") << c.why;
    }
  }
}

// The rule "only the newest sign-in or sign-out that wrote decides", step by
// step over interleavings of sign-ins (L1, L2: each keeps its own token), a
// sign-out (O: keeps nothing) and refreshes (R: reads the kept token, then
// keeps it rotated, marked ', or forgets it when the grant ended). "fails" is
// a decision whose store call failed or that never got to write.
TEST(KeptDecisions, OnlyTheNewestSignInOrSignOutThatWroteDecides) {
  struct Case {
    std::vector<std::string> steps;
    std::string kept;  // what the store holds afterwards; "T" before the first step
  };
  const std::vector<Case> cases = {
      {{"R reads", "R rotates"}, "T'"},
      {{"R reads", "R forgets"}, ""},
      {{"R reads", "L1 begins", "L1 fails", "R rotates"}, "T'"},
      {{"L1 begins", "R reads", "L1 fails", "R rotates"}, "T'"},
      {{"R reads", "L1 begins", "L1 writes", "R rotates"}, "L1"},
      {{"L1 begins", "R reads", "L1 writes", "R rotates"}, "L1"},
      {{"L1 begins", "L1 writes", "R reads", "R rotates"}, "L1'"},
      {{"R reads", "O begins", "O writes", "R rotates"}, ""},
      {{"R reads", "L1 begins", "L1 writes", "R forgets"}, "L1"},
      {{"O begins", "L1 begins", "L1 writes", "O writes"}, "L1"},
      {{"L1 begins", "L2 begins", "L2 writes", "L1 writes"}, "L2"},
      {{"L1 begins", "L2 begins", "L2 fails", "L1 writes"}, "L1"},
      {{"L1 begins", "L2 begins", "L1 writes", "L2 writes"}, "L2"},
      {{"L1 begins", "O begins", "O writes", "R reads", "L1 writes", "R rotates"}, ""},
  };
  for (const auto& c : cases) {
    std::string trace;
    for (const auto& step : c.steps) trace += step + "; ";
    bridge::KeptDecisions model;
    std::string kept = "T";
    std::map<std::string, bridge::KeptDecisions::Ticket> tickets;
    bridge::KeptDecisions::Reading reading;
    std::string read;
    for (const auto& step : c.steps) {
      const std::string who = step.substr(0, step.find(' '));
      const std::string what = step.substr(step.find(' ') + 1);
      if (what == "begins") {
        tickets[who] = model.begin_decision();
      } else if (what == "writes" && model.decision_may_write(tickets.at(who))) {
        kept = who == "O" ? "" : who;
        model.decision_wrote(tickets.at(who));
      } else if (what == "reads") {
        reading = model.read();
        read = kept;
      } else if (what == "rotates" && model.refresh_may_write(reading) && !read.empty()) {
        kept = read + "'";
      } else if (what == "forgets" && model.refresh_may_write(reading)) {
        kept = "";
      }
    }
    EXPECT_EQ(kept, c.kept) << trace;
  }
}

// The commands' side: sign-ins, refreshes and sign-outs racing on real threads,
// against the fake accounts service and the file store of a private folder.
class KeptSignInOrder : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ca_.ok) GTEST_SKIP() << "could not make a test CA with the openssl command";
    accounts_ = std::make_unique<test::FakeAccounts>(ca_);
    kept_ = std::make_unique<bridge::KeptSignIn>(bridge::KeptSignInSettings{
        .store = {.fallback_dir = dir_.path(), .try_secret_service = false},
        .flow =
            [this] {
              signin::FlowSettings settings;
              settings.accounts_url = accounts_->base_url();
              settings.ca_file = ca_.ca_file;
              return settings;
            },
        .now_ms = [] { return std::int64_t{1'700'000'000'000}; },
    });
  }

  // Answers the next token request with `reply` once the returned promise is set.
  std::promise<void> hold_reply(test::Reply reply) {
    std::promise<void> release;
    reply.hold = release.get_future().share();
    accounts_->set_token_reply(std::move(reply));
    return release;
  }
  void wait_for_token_request(std::size_t count) {
    while (accounts_->token_requests().size() < count) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::string kept(std::string_view client = "c") {
    keyring::RefreshTokenStore store({.fallback_dir = dir_.path(), .try_secret_service = false});
    return kept_token(store, client);
  }
  std::string sign_in(const std::string& refresh_token) {
    const auto ticket = kept_->begin_decision();
    auto result = kept_->keep(
        ticket, "c", R"({"access_token":"A","token_type":"bearer","refresh_token":")" + refresh_token + R"("})",
        nullptr);
    return result ? *result : "error: " + result.error();
  }

  TempDir dir_;
  const test::TestCa& ca_ = test::TestCa::get();
  std::unique_ptr<test::FakeAccounts> accounts_;
  std::unique_ptr<bridge::KeptSignIn> kept_;
};

TEST_F(KeptSignInOrder, ASignInKeepsItsTokenWithTheConsentDate) {
  EXPECT_EQ(sign_in("R1"), R"({"access_token":"A","token_type":"bearer","consented_at":1700000000000})");
  EXPECT_EQ(kept(), "R1");
}

TEST_F(KeptSignInOrder, ARefreshKeepsTheRotatedTokenOnTheOldConsent) {
  ASSERT_NE(sign_in("R1").find("consented_at"), std::string::npos);
  accounts_->set_token_reply(
      {200, kJsonType, R"({"access_token":"A2","token_type":"Bearer","expires_in":3600,"refresh_token":"R2"})"});
  auto refreshed = kept_->refresh("c", nullptr);
  ASSERT_TRUE(refreshed) << refreshed.error();
  EXPECT_EQ(*refreshed,
            R"({"access_token":"A2","token_type":"bearer","expires_in":3600,"consented_at":1700000000000})");
  keyring::RefreshTokenStore store({.fallback_dir = dir_.path(), .try_secret_service = false});
  EXPECT_EQ(kept_token(store, "c"), "R2");
  EXPECT_EQ(kept_consent(store, "c"), 1'700'000'000'000);
}

// Sign-out while a refresh is still out: the rotated token the refresh brings
// back afterwards must not sign the person in again at the next start.
TEST_F(KeptSignInOrder, ASignOutDuringARefreshSticks) {
  sign_in("R1");
  auto release = hold_reply(
      {200, kJsonType, R"({"access_token":"A2","token_type":"Bearer","expires_in":3600,"refresh_token":"R2"})"});
  std::thread refresh([&] { (void)kept_->refresh("c", nullptr); });
  wait_for_token_request(1);

  auto forgotten = kept_->forget(kept_->begin_decision(), nullptr);
  ASSERT_TRUE(forgotten) << forgotten.error();
  EXPECT_EQ(kept(), "");
  release.set_value();
  refresh.join();
  EXPECT_EQ(kept(), "");
}

// A sign-in that starts while a refresh is out and then never writes (the
// person cancels it, the browser fails) decides nothing: the token the refresh
// brings back is the only one that still works, and it is kept.
TEST_F(KeptSignInOrder, ASignInThatNeverWroteLeavesTheRefreshItsRotatedToken) {
  sign_in("R1");
  auto release = hold_reply(
      {200, kJsonType, R"({"access_token":"A2","token_type":"Bearer","expires_in":3600,"refresh_token":"R2"})"});
  std::thread refresh([&] { (void)kept_->refresh("c", nullptr); });
  wait_for_token_request(1);
  (void)kept_->begin_decision();  // the sign-in's command arrives, and is then cancelled
  release.set_value();
  refresh.join();
  EXPECT_EQ(kept(), "R2");
}

// A refresh of the old token answered `invalid_grant` after a newer sign-in
// kept its token: the newer token stays.
TEST_F(KeptSignInOrder, AStaleEndedGrantDoesNotForgetANewerSignIn) {
  sign_in("R1");
  auto release = hold_reply({400, kJsonType, R"({"error":"invalid_grant"})"});
  std::string answer;
  std::thread refresh([&] {
    auto result = kept_->refresh("c", nullptr);
    answer = result ? "ok" : result.error();
  });
  wait_for_token_request(1);

  sign_in("R-new");
  release.set_value();
  refresh.join();
  EXPECT_EQ(answer, "Sign-in expired");
  EXPECT_EQ(kept(), "R-new");

  // With nothing newer in between, an ended grant is forgotten as before.
  accounts_->set_token_reply({400, kJsonType, R"({"error":"invalid_grant"})"});
  auto ended = kept_->refresh("c", nullptr);
  EXPECT_EQ(ended ? "ok" : ended.error(), "Sign-in expired");
  EXPECT_EQ(kept(), "");
}

// A sign-out that started before a newer sign-in, but whose write comes after
// it, leaves the newer sign-in's token.
TEST_F(KeptSignInOrder, AnOlderSignOutWrittenLateLeavesTheNewerSignIn) {
  sign_in("R1");
  const auto sign_out = kept_->begin_decision();
  sign_in("R2");
  ASSERT_TRUE(kept_->forget(sign_out, nullptr));
  EXPECT_EQ(kept(), "R2");
}

TEST_F(KeptSignInOrder, WhatCouldNotBeKeptOrWasSetAsideIsSaidInTheAnswer) {
  // A token that could not be kept: the sign-in stands, and says why.
  const fs::path blocked = dir_.path() / "blocked";
  std::ofstream(blocked) << "a file where the folder should be";
  bridge::KeptSignInSettings settings;
  settings.store = {.fallback_dir = blocked, .try_secret_service = false};
  bridge::KeptSignIn nowhere(settings);
  auto result = nowhere.keep(nowhere.begin_decision(), "c",
                             R"({"access_token":"A","token_type":"bearer","refresh_token":"R"})", nullptr);
  ASSERT_TRUE(result) << result.error();
  const auto answer = nlohmann::json::parse(*result);
  EXPECT_EQ(answer["access_token"], "A");
  EXPECT_FALSE(answer.contains("refresh_token"));
  EXPECT_FALSE(answer.contains("consented_at"));
  ASSERT_TRUE(answer.contains("keep_error")) << *result;
  EXPECT_FALSE(answer["keep_error"].get<std::string>().empty());

  // A damaged file met by a refresh: its error names the file and the copy.
  const fs::path file = dir_.path() / "spotify-sign-in.json";
  std::ofstream(file) << "{\"c\": ";
  auto refreshed = kept_->refresh("c", nullptr);
  ASSERT_FALSE(refreshed);
  const std::string prefix(bridge::kKeptSignInSetAside);
  ASSERT_TRUE(refreshed.error().starts_with(prefix)) << refreshed.error();
  const auto lines = refreshed.error().substr(prefix.size());
  EXPECT_EQ(lines.substr(0, lines.find('\n')), file.string());
  EXPECT_TRUE(fs::exists(lines.substr(lines.find('\n') + 1)));

  // ... and one met by a sign-in: the answer says where the copy is.
  std::ofstream(file) << "{\"c\": ";
  const auto signed_in = nlohmann::json::parse(sign_in("R3"));
  ASSERT_TRUE(signed_in.contains("set_aside"));
  EXPECT_EQ(signed_in["set_aside"]["file"], file.string());
  EXPECT_EQ(kept(), "R3");
}

// Needs a Secret Service on the session bus: tests/native/with_keyring.sh
// starts a private bus and keyring daemon and sets CORVANE_TEST_KEYRING=1.
TEST(RefreshTokenKeyring, KeepsTheTokenInTheSecretServiceNotInTheFile) {
  if (std::getenv("CORVANE_TEST_KEYRING") == nullptr) GTEST_SKIP() << "no private keyring daemon";
  TempDir dir;
  keyring::RefreshTokenStore store({.fallback_dir = dir.path()});
  // A token kept in the file by a run without a keyring moves to the keyring.
  keyring::RefreshTokenStore file_only({.fallback_dir = dir.path(), .try_secret_service = false});
  ASSERT_TRUE(file_only.keep("a", "old", 5));

  ASSERT_EQ(store.keep("a", "secret-a", 1000), keyring::Backend::SecretService);
  ASSERT_TRUE(store.keep("b", "secret-b", std::nullopt));
  EXPECT_EQ(kept_token(store, "a"), "secret-a");
  EXPECT_EQ(kept_consent(store, "a"), 1000);
  EXPECT_EQ(kept_token(store, "b"), "secret-b");
  EXPECT_EQ(kept_consent(store, "b"), std::nullopt);
  EXPECT_FALSE(fs::exists(store.fallback_path().value()));

  ASSERT_TRUE(store.forget_all());
  EXPECT_EQ(kept_token(store, "a"), "");
  EXPECT_EQ(kept_token(store, "b"), "");
}

// Sets environment variables for one scope and puts them back afterwards.
class ScopedEnv {
 public:
  void set(const char* name, const char* value) {
    const char* old = std::getenv(name);
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }
  ~ScopedEnv() {
    for (const auto& [name, value] : std::views::reverse(saved_)) {
      if (value) ::setenv(name.c_str(), value->c_str(), 1);
      else ::unsetenv(name.c_str());
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Every way of having no Secret Service to talk to uses the file: a bus
// address where nothing listens, and no bus at all where GLib tries to start
// one and cannot (no address, no socket in the runtime folder, no dbus-launch:
// a spawn error, not a D-Bus one).
TEST(RefreshTokenKeyring, WithoutASessionBusTheFileIsUsed) {
  if (std::getenv("CORVANE_TEST_KEYRING") != nullptr || std::getenv("CORVANE_TEST_STAND_IN") != nullptr) {
    GTEST_SKIP() << "a Secret Service is running here";
  }
  for (const bool spawn : {false, true}) {
    TempDir dir;
    ScopedEnv env;
    if (spawn) {
      env.set("DBUS_SESSION_BUS_ADDRESS", nullptr);
      env.set("XDG_RUNTIME_DIR", dir.path().c_str());
      env.set("PATH", (dir.path() / "no-programs").c_str());
      env.set("DISPLAY", ":99");  // else GLib gives up before trying dbus-launch
    } else {
      env.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/corvane-bus");
    }
    keyring::RefreshTokenStore store({.fallback_dir = dir.path()});
    auto kept = store.keep("a", "token-a", 1);
    ASSERT_TRUE(kept) << (spawn ? "spawn: " : "address: ") << kept.error();
    EXPECT_EQ(*kept, keyring::Backend::File);
    EXPECT_EQ(kept_token(store, "a"), "token-a");
    EXPECT_TRUE(store.forget_all());
    EXPECT_FALSE(fs::exists(store.fallback_path().value()));
  }
}

// Needs tests/native/with_keyring.sh with CORVANE_KEYRING_STAND_IN=refuse or
// silent: a Secret Service that refuses every call, or never answers.
std::string stand_in() {
  const char* mode = std::getenv("CORVANE_TEST_STAND_IN");
  return mode ? mode : "";
}

TEST(RefreshTokenStandIn, ARefusingServiceIsAnErrorAndNothingGoesToTheFile) {
  if (stand_in() != "refuse") GTEST_SKIP() << "no refusing keyring";
  TempDir dir;
  keyring::RefreshTokenStore store({.fallback_dir = dir.path()});
  auto kept = store.keep("a", "token-a", 1);
  ASSERT_FALSE(kept);
  EXPECT_NE(kept.error().find("Refused by the stand-in keyring"), std::string::npos) << kept.error();
  EXPECT_FALSE(fs::exists(store.fallback_path().value()));
  EXPECT_NE(kept_token(store, "a").find("Refused by the stand-in keyring"), std::string::npos);

  // Sign-out says the keyring refused, and still removes the file.
  std::ofstream(store.fallback_path().value()) << R"({"a":"t"})";
  auto forgotten = store.forget_all();
  ASSERT_FALSE(forgotten);
  EXPECT_NE(forgotten.error().find("Refused by the stand-in keyring"), std::string::npos) << forgotten.error();
  EXPECT_FALSE(fs::exists(store.fallback_path().value()));
}

TEST(RefreshTokenStandIn, ASilentServiceIsGivenUpAfterTheWaitOrWhenInterrupted) {
  if (stand_in() != "silent") GTEST_SKIP() << "no silent keyring";
  TempDir dir;
  keyring::RefreshTokenStore bounded({.fallback_dir = dir.path(), .keyring_wait = std::chrono::milliseconds(300)});
  auto kept = bounded.keep("a", "token-a", 1);
  ASSERT_FALSE(kept);
  EXPECT_EQ(kept.error(), keyring::kKeyringTimedOut);
  EXPECT_FALSE(fs::exists(bounded.fallback_path().value()));

  const int interrupt = ::eventfd(0, EFD_CLOEXEC);
  ASSERT_GE(interrupt, 0);
  keyring::RefreshTokenStore store(
      {.fallback_dir = dir.path(), .keyring_wait = std::chrono::minutes(5), .interrupt_fd = interrupt});
  std::thread interrupter([interrupt] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const std::uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(interrupt, &one, sizeof one);
  });
  const auto started = std::chrono::steady_clock::now();
  auto found = store.find("a");
  interrupter.join();
  ::close(interrupt);
  ASSERT_FALSE(found);
  EXPECT_EQ(found.error(), keyring::kKeyringInterrupted);
  // Generous: without the interrupt it would wait five minutes.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
}

// A sign-in whose keyring never answers: after the bound it answers with its
// token and says it could not be kept; the page's cancel ends the wait at once.
TEST(RefreshTokenStandIn, ASignInDoesNotWaitForASilentKeyringWithoutBound) {
  if (stand_in() != "silent") GTEST_SKIP() << "no silent keyring";
  TempDir dir;
  const std::string token = R"({"access_token":"A","token_type":"bearer","refresh_token":"R"})";
  bridge::KeptSignInSettings bounded;
  bounded.store = {.fallback_dir = dir.path(), .keyring_wait = std::chrono::milliseconds(300)};
  bridge::KeptSignIn kept(bounded);
  auto answer = kept.keep(kept.begin_decision(), "c", token, nullptr);
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(*answer, R"({"access_token":"A","token_type":"bearer","keep_error":")" +
                         std::string(keyring::kKeyringTimedOut) + R"("})");

  bridge::KeptSignInSettings patient;
  patient.store = {.fallback_dir = dir.path(), .keyring_wait = std::chrono::minutes(5)};
  bridge::KeptSignIn waiting(patient);
  signin::CancelSignal cancel;
  std::thread canceller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    cancel.cancel();
  });
  auto cancelled = waiting.keep(waiting.begin_decision(), "c", token, &cancel);
  canceller.join();
  EXPECT_EQ(cancelled ? *cancelled : cancelled.error(), "Sign-in cancelled");
  EXPECT_FALSE(fs::exists(dir.path() / "spotify-sign-in.json"));
}

}  // namespace
}  // namespace corvane
