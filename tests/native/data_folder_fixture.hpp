#pragma once
// A private data folder for the storage tests: XDG_DATA_HOME points at a fresh
// temporary root for each test and is put back afterwards.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace corvane::storage {

class DataFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/corvane-storage-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    const char* saved = std::getenv("XDG_DATA_HOME");
    had_saved_ = saved != nullptr;
    saved_ = had_saved_ ? saved : "";
    ::setenv("XDG_DATA_HOME", root_.c_str(), 1);
    dir_ = root_ / "com.corvane.app";
  }
  void TearDown() override {
    if (had_saved_) {
      ::setenv("XDG_DATA_HOME", saved_.c_str(), 1);
    } else {
      ::unsetenv("XDG_DATA_HOME");
    }
    std::filesystem::remove_all(root_);
  }

  // The bytes of a file in the data folder.
  std::string raw(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // Writes a file in the data folder as a person or another program would.
  void put(const std::string& name, const std::string& bytes) const {
    std::filesystem::create_directories(dir_);
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  // The names in the data folder.
  std::set<std::string> names() const {
    std::set<std::string> found;
    if (!std::filesystem::exists(dir_)) return found;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) found.insert(entry.path().filename());
    return found;
  }
  size_t entries() const { return names().size(); }

  std::filesystem::path root_, dir_;

 private:
  std::string saved_;
  bool had_saved_ = false;
};

}  // namespace corvane::storage
