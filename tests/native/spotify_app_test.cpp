// The Spotify application's client id: where it comes from, and the commands
// that keep it in the settings file of the configuration folder.
#include <gtest/gtest.h>
#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "bridge/commands.hpp"
#include "bridge/spotify_app.hpp"
#include "storage/settings_file.hpp"

namespace corvane::bridge {
namespace {

namespace fs = std::filesystem;

// Follows the client id from raw text to disk: first its normal form, then the choice between
// environment, build and settings file, then the bridge commands that show, keep and forget it.
// The command tests run on a fresh temporary folder, which the fixture makes known through
// process-wide environment variables and takes away again afterwards. They must therefore not run
// side by side in one process. The commands go through the real dispatcher, and the tests compare
// both the answers and the files left behind.
constexpr const char* kId = "0123456789abcdef0123456789abcdef";
// Also 32 lower-case hex digits, so tests can switch to it as a valid id of another application.
constexpr const char* kOtherId = "fedcba9876543210fedcba9876543210";

TEST(SpotifyClientId, TakesThirtyTwoHexCharactersInEitherCase) {
  // The row with a leading blank has 32 characters in all, so the length alone would let it pass:
  // the blank is refused, not trimmed.
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {kId, kId},
      {"0123456789ABCDEF0123456789abcdef", kId},
      {"0123456789abcdef0123456789abcde", std::nullopt},    // 31
      {"0123456789abcdef0123456789abcdef0", std::nullopt},  // 33
      {"0123456789abcdeg0123456789abcdef", std::nullopt},   // not hexadecimal
      {" 0123456789abcdef0123456789abcde", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(normalized_client_id(text), expected) << text;
}

// Stands in for a settings file that was read without trouble, so the choice can be tested without
// touching the disk.
storage::SettingsReading with_settings(nlohmann::json settings) {
  storage::SettingsReading reading;
  reading.settings = std::move(settings);
  return reading;
}

TEST(SpotifyClientId, TheEnvironmentWinsThenTheBuildThenTheSettingsFile) {
  // Holds a valid id throughout, so a row that ends in "environment" or "build" shows that the
  // file was outranked, not empty.
  const auto kept = with_settings({{kClientIdSetting, kOtherId}});
  // A null environment means the variable is not set, and an empty build text means that no id was
  // built in.
  struct Case {
    const char* environment;
    const char* build;
    std::string id;
    const char* from;
  };
  // Ids from the environment or the build are passed on unchecked, as "built" and "not checked
  // here" show; the loop below shows that the file's member does have to be a valid id.
  const std::vector<Case> cases = {
      {kId, "b", kId, "environment"},
      {"", "built", "built", "build"},  // an empty variable is no setting
      {nullptr, "", kOtherId, "settings"},
      {"not checked here", "", "not checked here", "environment"},
  };
  for (const auto& c : cases) {
    const Json json = spotify_app_json(choose_spotify_app(c.environment, c.build, kept));
    EXPECT_EQ(json["clientId"], c.id);
    EXPECT_EQ(json["from"], c.from);
  }
  // A member that is not a client id counts as none.
  for (const Json& bad : {Json(42), Json("xyz"), Json(nullptr)}) {
    const Json json = spotify_app_json(choose_spotify_app(nullptr, "", with_settings({{kClientIdSetting, bad}})));
    EXPECT_EQ(json["clientId"], "");
    EXPECT_TRUE(json["from"].is_null());
  }
  // A failed reading still gives an answer, with the reason in it, instead of making the choice
  // itself fail.
  const Json unreadable = spotify_app_json(choose_spotify_app(nullptr, "", std::unexpected("Permission denied")));
  EXPECT_EQ(unreadable["readError"], "Permission denied");
}

// Private configuration and data folders, no environment client id, and no
// session bus (the kept sign-in is then the data folder's file).
class SpotifyAppCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/corvane-settings-XXXXXX";
    // Comes before any variable is changed: if no folder can be made, the test body is skipped and
    // the environment is as it was.
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    for (const char* name :
         {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "CORVANE_SPOTIFY_CLIENT_ID", "DBUS_SESSION_BUS_ADDRESS"}) {
      const char* value = std::getenv(name);
      // Copies the text, since the setenv calls that follow may invalidate the pointer from
      // getenv. No value records that the variable was unset, which TearDown keeps apart from set
      // but empty.
      saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/corvane-test-bus", 1);
    ::unsetenv("CORVANE_SPOTIFY_CLIENT_ID");
    // Named here but not created, so a test starts without a configuration folder unless it calls
    // put_settings.
    config_ = root_ / "config" / "com.corvane.app";
  }
  void TearDown() override {
    // Also undoes the client id variable that one of the tests sets for itself.
    for (const auto& [name, value] : saved_) {
      if (value) ::setenv(name.c_str(), value->c_str(), 1);
      else ::unsetenv(name.c_str());
    }
    fs::remove_all(root_);
  }

  // Carries out deferred work at once on the calling thread, so a command's changes to files are
  // complete when this returns.
  static Result run(const std::string& name, Json args = Json::object()) {
    Outcome outcome = dispatch(Call{name, std::move(args)}, AppHandle{});
    if (auto* deferred = std::get_if<Deferred>(&outcome)) return deferred->run();
    return std::get<Result>(outcome);
  }
  // A missing file gives empty text, which the JSON parser refuses by throwing, so a test that
  // parses it cannot pass by accident.
  std::string settings_text() const {
    std::ifstream in(config_ / "settings.json");
    return {std::istreambuf_iterator<char>(in), {}};
  }
  void put_settings(const std::string& text) const {
    fs::create_directories(config_);
    std::ofstream(config_ / "settings.json") << text;
  }
  fs::path kept_sign_in_file() const { return root_ / "data" / "com.corvane.app" / "spotify-sign-in.json"; }
  // Files the sign-in under kId, whichever id is configured at that moment.
  void put_kept_sign_in() const {
    fs::create_directories(kept_sign_in_file().parent_path());
    std::ofstream(kept_sign_in_file()) << R"({")" << kId << R"(":{"refresh_token":"R","consented_at":1}})";
  }

  fs::path root_, config_;

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(SpotifyAppCommands, KeepsTheIdInLowerCaseAndLeavesOtherSettingsAlone) {
  EXPECT_EQ(run("spotify_app").value(), (Json{{"clientId", ""}, {"from", nullptr}}));
  // Members the commands know nothing about, one of them nested, to show that rewriting the file
  // carries them over.
  put_settings(R"({"theme":"dark","later":{"a":[1,2]}})");

  const auto set = run("set_spotify_app", {{"clientId", "0123456789ABCDEF0123456789ABCDEF"}});
  ASSERT_TRUE(set) << set.error();
  EXPECT_EQ(*set, (Json{{"clientId", kId}, {"from", "settings"}}));
  const auto written = nlohmann::json::parse(settings_text());
  EXPECT_EQ(written, (Json{{"theme", "dark"}, {"later", {{"a", {1, 2}}}}, {kClientIdSetting, kId}}));
  EXPECT_EQ(run("spotify_app").value()["clientId"], kId);

  ASSERT_TRUE(run("forget_spotify_app"));
  // Forgetting takes out the one member and keeps the file with the rest.
  EXPECT_EQ(nlohmann::json::parse(settings_text()), (Json{{"theme", "dark"}, {"later", {{"a", {1, 2}}}}}));
  EXPECT_TRUE(run("spotify_app").value()["from"].is_null());
}

TEST_F(SpotifyAppCommands, RefusesWhatIsNoClientIdAndAnIdSetOutsideTheWindow) {
  // Too short, not a string, and missing altogether: all three give the same kind of argument
  // error.
  for (const Json& args : {Json{{"clientId", "abc"}}, Json{{"clientId", 7}}, Json::object()}) {
    const auto refused = run("set_spotify_app", args);
    ASSERT_FALSE(refused) << args;
    EXPECT_TRUE(refused.error().starts_with("invalid args `clientId` for command `set_spotify_app`"))
        << refused.error();
  }
  EXPECT_FALSE(fs::exists(config_ / "settings.json"));

  ::setenv("CORVANE_SPOTIFY_CLIENT_ID", kOtherId, 1);
  EXPECT_EQ(run("spotify_app").value(), (Json{{"clientId", kOtherId}, {"from", "environment"}}));
  // The id offered here is valid, so the refusal can only come from the variable. Because the
  // environment outranks the file, an id kept now would have no effect.
  for (const auto& [name, args] :
       {std::pair{"set_spotify_app", Json{{"clientId", kId}}}, std::pair{"forget_spotify_app", Json::object()}}) {
    const auto refused = run(name, args);
    ASSERT_FALSE(refused) << name;
    EXPECT_EQ(refused.error(), "The Spotify client id is set by the environment variable CORVANE_SPOTIFY_CLIENT_ID");
  }
  EXPECT_FALSE(fs::exists(config_ / "settings.json"));
}

// The kept sign-in belongs to the application it was given to: keeping the
// same id again leaves it, another id or none forgets it.
TEST_F(SpotifyAppCommands, AnotherApplicationForgetsTheKeptSignIn) {
  // An id has to be in place first, or the repeat below would itself count as a change.
  ASSERT_TRUE(run("set_spotify_app", {{"clientId", kId}}));
  put_kept_sign_in();
  ASSERT_TRUE(run("set_spotify_app", {{"clientId", kId}}));
  EXPECT_TRUE(fs::exists(kept_sign_in_file()));
  const auto changed = run("set_spotify_app", {{"clientId", kOtherId}});
  ASSERT_TRUE(changed) << changed.error();
  EXPECT_FALSE(changed->contains("forgetError")) << *changed;
  EXPECT_FALSE(fs::exists(kept_sign_in_file()));

  // The sign-in is there again, so its absence below is the work of the forget command.
  put_kept_sign_in();
  ASSERT_TRUE(run("forget_spotify_app"));
  EXPECT_FALSE(fs::exists(kept_sign_in_file()));
}

// A damaged settings file goes aside whole and the id starts afresh; one
// that cannot be read is left alone and nothing is written to it.
TEST_F(SpotifyAppCommands, ADamagedFileGoesAsideAndAnUnreadableOneIsLeftAlone) {
  // Three kinds of damage: JSON cut short, valid JSON that is not an object, and bytes that are
  // not UTF-8.
  for (const std::string damaged : {"{\"spotifyClientId\":", "[1,2]", "\xff\xfe{}"}) {
    // Clears the copy and the new settings file left by the previous round.
    fs::remove_all(config_);
    put_settings(damaged);
    // Reading alone already moves the damaged file away; no write is needed to set this off.
    const auto read = run("spotify_app");
    ASSERT_TRUE(read) << read.error();
    ASSERT_TRUE(read->contains("setAside")) << *read;
    const fs::path copy = read->at("setAside").get<std::string>();
    EXPECT_EQ(copy.parent_path(), config_);
    EXPECT_TRUE(copy.filename().string().starts_with("settings.json.damaged-")) << copy;
    // Binary, so the comparison covers the exact bytes.
    std::ifstream in(copy, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), damaged);
    EXPECT_FALSE(fs::exists(config_ / "settings.json"));
    ASSERT_TRUE(run("set_spotify_app", {{"clientId", kId}}));
    EXPECT_EQ(nlohmann::json::parse(settings_text()), (Json{{kClientIdSetting, kId}}));
  }

  fs::remove_all(config_);
  // Unlike a file without read permission, a folder fails to read for the superuser too.
  fs::create_directories(config_ / "settings.json");  // a folder in its place cannot be read
  const auto read = run("spotify_app");
  ASSERT_TRUE(read);
  EXPECT_TRUE(read->contains("readError")) << *read;
  // Showing the id succeeds and reports the trouble, but keeping one fails: writing without
  // knowing the present content could lose other settings.
  EXPECT_FALSE(run("set_spotify_app", {{"clientId", kId}}));
  EXPECT_TRUE(fs::is_directory(config_ / "settings.json"));
}

}  // namespace
}  // namespace corvane::bridge
