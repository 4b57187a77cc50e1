// Where the kept files live: the per-user data and cache folders.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "storage/data_folder.hpp"

namespace corvane::storage {
namespace {

namespace fs = std::filesystem;

TEST(DataFolder, FoldersComeFromTheUserNeverFromASharedPlace) {
  // Only the folders' names are asked here: nothing is created outside the test's root.
  const char* home_variable = std::getenv("HOME");
  const std::string home = home_variable ? home_variable : "";
  const char* data_variable = std::getenv("XDG_DATA_HOME");
  const std::string saved_data = data_variable ? data_variable : "";
  struct passwd* user = ::getpwuid(::getuid());
  ASSERT_NE(user, nullptr);
  const fs::path user_home = user->pw_dir;
  struct Case {
    const char* home;   // nullptr: unset
    const char* data;   // XDG_DATA_HOME
    const char* cache;  // XDG_CACHE_HOME
    fs::path data_dir, cache_dir;
  };
  const std::vector<Case> cases = {
      {"/h", "/d", "/c", "/d/com.corvane.app", "/c/com.corvane.app"},
      {"/h", nullptr, nullptr, "/h/.local/share/com.corvane.app", "/h/.cache/com.corvane.app"},
      // Relative folders are no folders at all.
      {"/h", "rel", "", "/h/.local/share/com.corvane.app", "/h/.cache/com.corvane.app"},
      // Without HOME the user database names the home; never /tmp.
      {nullptr, nullptr, nullptr, user_home / ".local/share/com.corvane.app", user_home / ".cache/com.corvane.app"},
      {"relative", nullptr, "/c", user_home / ".local/share/com.corvane.app", "/c/com.corvane.app"},
  };
  auto set = [](const char* name, const char* value) {
    if (value == nullptr) {
      ::unsetenv(name);
    } else {
      ::setenv(name, value, 1);
    }
  };
  for (const auto& c : cases) {
    set("HOME", c.home);
    set("XDG_DATA_HOME", c.data);
    set("XDG_CACHE_HOME", c.cache);
    EXPECT_EQ(app_data_dir().value(), c.data_dir) << (c.home ? c.home : "(no HOME)");
    EXPECT_EQ(app_cache_dir().value(), c.cache_dir) << (c.home ? c.home : "(no HOME)");
  }
  ::setenv("HOME", home.c_str(), 1);
  set("XDG_DATA_HOME", data_variable ? saved_data.c_str() : nullptr);
  ::unsetenv("XDG_CACHE_HOME");
}

}  // namespace
}  // namespace corvane::storage
