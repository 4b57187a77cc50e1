// The training log file: records appended as single lines, read back whole.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "storage/training_log.hpp"

namespace corvane {
namespace {

namespace fs = std::filesystem;

// Exercises the log through its two calls, append and read, with XDG_DATA_HOME pointing to a
// temporary folder. Each test starts without a log, and the old variable is put back afterwards.
// Tests look at the file directly only for its mode, or to plant a damaged ending.
class TrainingLogFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/corvane-log-XXXXXX";
    root_ = ::mkdtemp(pattern);
    saved_ = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
    ::setenv("XDG_DATA_HOME", root_.c_str(), 1);
  }
  void TearDown() override {
    if (saved_.empty()) ::unsetenv("XDG_DATA_HOME");
    else ::setenv("XDG_DATA_HOME", saved_.c_str(), 1);
    fs::remove_all(root_);
  }
  fs::path file() const { return root_ / "com.corvane.app" / storage::kTrainingLogName; }

  fs::path root_;
  std::string saved_;
};

TEST_F(TrainingLogFile, AppendsEachRecordAsOneCompactLine) {
  EXPECT_EQ(storage::read_training_log().value(), "");  // no log yet
  // The layout's line breaks vanish and the members come out sorted, but the \n inside the text
  // stays an escape, so the record still fills one line.
  ASSERT_TRUE(storage::append_training_record("{\n  \"routine\": \"Piernas\\nfuerte\",\n  \"entries\": 3\n}"));
  ASSERT_TRUE(storage::append_training_record(R"({"routine":"Café"})"));
  EXPECT_EQ(storage::read_training_log().value(),
            "{\"entries\":3,\"routine\":\"Piernas\\nfuerte\"}\n{\"routine\":\"Café\"}\n");
  struct stat info{};
  ASSERT_EQ(::stat(file().c_str(), &info), 0);
  // Only the owner may read or write the log; the mask drops the file type bits.
  EXPECT_EQ(info.st_mode & 0777, 0600);
}

TEST_F(TrainingLogFile, RefusesWhatIsNotOneObjectAndKeepsTheLog) {
  ASSERT_TRUE(storage::append_training_record(R"({"a":1})"));
  // The last entry is a valid object, refused for its size: its text alone is 71,680 characters.
  const std::vector<std::string> refused = {"",        "[1]",   "\"text\"",
                                            "{\"a\":", "{} {}", "{\"a\":\"" + std::string(70uz * 1024, 'x') + "\"}"};
  for (const auto& bad : refused) {
    EXPECT_FALSE(storage::append_training_record(bad)) << bad.substr(0, 20);
  }
  EXPECT_EQ(storage::read_training_log().value(), "{\"a\":1}\n");
}

TEST_F(TrainingLogFile, AppendsAfterALineACrashCutShort) {
  fs::create_directories(file().parent_path());
  // Ends without a line break, so a plain append would join the new record to the broken one and
  // lose both.
  std::ofstream(file()) << "{\"a\":1}\n{\"b\":";
  ASSERT_TRUE(storage::append_training_record(R"({"c":3})"));
  // The cut line stays for the reader to skip; the new record starts on a line of its own.
  EXPECT_EQ(storage::read_training_log().value(), "{\"a\":1}\n{\"b\":\n{\"c\":3}\n");
}

}  // namespace
}  // namespace corvane
