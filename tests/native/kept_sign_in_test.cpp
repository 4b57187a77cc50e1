// Staying signed in: the refresh request at the accounts service, and the
// places the refresh token is kept between runs.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "keyring/refresh_token_store.hpp"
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

TEST(RefreshTokenFile, KeepsOneTokenPerClientReadableByTheUserOnly) {
  TempDir dir;
  keyring::RefreshTokenStore store({.fallback_dir = dir.path(), .try_secret_service = false});
  ASSERT_EQ(store.keep("a", "token-a"), keyring::Backend::File);
  ASSERT_TRUE(store.keep("b", "token-b"));
  ASSERT_TRUE(store.keep("a", "token-a2"));  // replaces a's, keeps b's

  EXPECT_EQ(store.find("a").value(), "token-a2");
  EXPECT_EQ(store.find("b").value(), "token-b");
  EXPECT_EQ(store.find("c").value(), std::nullopt);

  const fs::path file = store.fallback_path().value();
  struct stat info{};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600);
  // Replaced by renaming a whole new file: nothing else is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator{}), 1);

  ASSERT_TRUE(store.forget_all());
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(store.find("a").value(), std::nullopt);
}

TEST(RefreshTokenFile, ADamagedFileKeepsNothingAndIsReplaced) {
  TempDir dir;
  keyring::RefreshTokenStore store({.fallback_dir = dir.path(), .try_secret_service = false});
  std::ofstream(store.fallback_path().value()) << "{\"a\": \"tok";
  EXPECT_EQ(store.find("a").value(), std::nullopt);
  ASSERT_TRUE(store.keep("a", "fresh"));
  EXPECT_EQ(store.find("a").value(), "fresh");
}

// Needs a Secret Service on the session bus: tests/native/with_keyring.sh
// starts a private bus and keyring daemon and sets CORVANE_TEST_KEYRING=1.
TEST(RefreshTokenKeyring, KeepsTheTokenInTheSecretServiceNotInTheFile) {
  if (std::getenv("CORVANE_TEST_KEYRING") == nullptr) GTEST_SKIP() << "no private keyring daemon";
  TempDir dir;
  keyring::RefreshTokenStore store({.fallback_dir = dir.path()});
  // A token kept in the file by a run without a keyring moves to the keyring.
  keyring::RefreshTokenStore file_only({.fallback_dir = dir.path(), .try_secret_service = false});
  ASSERT_TRUE(file_only.keep("a", "old"));

  ASSERT_EQ(store.keep("a", "secret-a"), keyring::Backend::SecretService);
  ASSERT_TRUE(store.keep("b", "secret-b"));
  EXPECT_EQ(store.find("a").value(), "secret-a");
  EXPECT_EQ(store.find("b").value(), "secret-b");
  EXPECT_FALSE(fs::exists(store.fallback_path().value()));

  ASSERT_TRUE(store.forget_all());
  EXPECT_EQ(store.find("a").value(), std::nullopt);
  EXPECT_EQ(store.find("b").value(), std::nullopt);
}

TEST(RefreshTokenKeyring, WithoutASessionBusTheFileIsUsed) {
  if (std::getenv("CORVANE_TEST_KEYRING") != nullptr) GTEST_SKIP() << "a keyring is running here";
  TempDir dir;
  // A copy: setenv may free the text getenv pointed to.
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  const std::optional<std::string> saved = bus ? std::optional<std::string>(bus) : std::nullopt;
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/corvane-bus", 1);
  keyring::RefreshTokenStore store({.fallback_dir = dir.path()});
  auto kept = store.keep("a", "token-a");
  if (saved) ::setenv("DBUS_SESSION_BUS_ADDRESS", saved->c_str(), 1);
  else ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  ASSERT_TRUE(kept) << kept.error();
  EXPECT_EQ(*kept, keyring::Backend::File);
  EXPECT_TRUE(fs::exists(store.fallback_path().value()));
}

}  // namespace
}  // namespace corvane
