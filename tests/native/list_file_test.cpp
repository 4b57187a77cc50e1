// The list file commands against a real temporary data folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "data_folder_fixture.hpp"
#include "storage/list_file.hpp"

namespace corvane::storage {
namespace {

namespace fs = std::filesystem;

class ListFile : public DataFolderTest {};

TEST_F(ListFile, FirstReadCreatesAPrivateFolderAndAnEmptyFile) {
  ASSERT_FALSE(fs::exists(dir_));
  EXPECT_EQ(read_file_list("list.txt").value(), "");
  EXPECT_TRUE(fs::is_regular_file(dir_ / "list.txt"));
  struct stat info;
  ASSERT_EQ(::stat(dir_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(ListFile, StoresTextExactlyAndReplacesItWhole) {
  const std::vector<std::string> texts = {"Sentadillas;Flexiones", "Abdominales día 2;Ñandú", "a", "", "\xEF\xBB\xBFx"};
  for (const auto& text : texts) {
    ASSERT_TRUE(create_file_list(text, "list.txt").has_value());
    EXPECT_EQ(raw("list.txt"), text);
    EXPECT_EQ(read_file_list("list.txt").value(), text);
  }
  // Nothing but the list file is left in the folder (no temporary files).
  EXPECT_EQ(entries(), 1u);
}

TEST_F(ListFile, AThousandItemsRoundTrip) {
  // Names as typed: up to 18 characters, accents, letters outside the BMP, spaces.
  const std::vector<std::string> shapes = {"Sentadillas", "Abdominales día 2", "Ñandú veloz", "🏋 pesas", "a  b"};
  std::string text;
  for (int i = 0; i < 1000; ++i) {
    if (i > 0) text += ';';
    text += shapes[i % shapes.size()] + " " + std::to_string(i);
  }
  ASSERT_TRUE(create_file_list(text, "list.txt").has_value());
  EXPECT_EQ(read_file_list("list.txt").value(), text);
  // One item fewer, then the empty catalogue: each replaces the whole text.
  const std::string shorter = text.substr(0, text.rfind(';'));
  ASSERT_TRUE(create_file_list(shorter, "list.txt").has_value());
  EXPECT_EQ(raw("list.txt"), shorter);
  ASSERT_TRUE(create_file_list("", "list.txt").has_value());
  EXPECT_EQ(read_file_list("list.txt").value(), "");
}

TEST_F(ListFile, RefusesTextThatIsNotUtf8) {
  fs::create_directories(dir_);
  for (const std::string& bytes : {std::string("a\xFF"), std::string("\xC0\xAF"), std::string("\xED\xA0\x80")}) {
    std::ofstream(dir_ / "list.txt", std::ios::binary) << bytes;
    EXPECT_EQ(read_file_list("list.txt").error(), "stream did not contain valid UTF-8");
  }
}

TEST_F(ListFile, RefusesNamesThatAreNotBareWithoutTouchingTheDisk) {
  for (const std::string name : {"", ".", "..", "../x.txt", "sub/x.txt", "C:x.txt", "/etc/passwd", "a\\b"}) {
    EXPECT_EQ(read_file_list(name).error(), "invalid file name") << name;
    EXPECT_EQ(create_file_list("x", name).error(), "invalid file name") << name;
  }
  EXPECT_FALSE(fs::exists(dir_));
}

TEST_F(ListFile, ADirectoryNamedLikeTheFileGivesTheSystemText) {
  fs::create_directories(dir_ / "list.txt");
  EXPECT_EQ(read_file_list("list.txt").error(), "Is a directory (os error 21)");
  EXPECT_EQ(create_file_list("x", "list.txt").error(), "Is a directory (os error 21)");
  EXPECT_EQ(entries(), 1u);  // the temporary file was removed
}

TEST_F(ListFile, AFailedWriteKeepsTheOldTextWhole) {
  ASSERT_TRUE(create_file_list("Sentadillas;Flexiones", "list.txt").has_value());
  // A file-size limit makes the write fail part-way, for root as for anyone.
  struct rlimit old_limit;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = {8, old_limit.rlim_max};
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  auto result = create_file_list(std::string(64, 'x'), "list.txt");
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);

  EXPECT_EQ(result.error(), "File too large (os error 27)");
  EXPECT_EQ(raw("list.txt"), "Sentadillas;Flexiones");
  EXPECT_EQ(entries(), 1u);
}

TEST_F(ListFile, AnUnusableDataFolderGivesTheSystemText) {
  std::ofstream(root_ / "file") << "x";
  ::setenv("XDG_DATA_HOME", (root_ / "file").c_str(), 1);
  EXPECT_EQ(read_file_list("list.txt").error(), "Not a directory (os error 20)");
  EXPECT_EQ(create_file_list("x", "list.txt").error(), "Not a directory (os error 20)");
}

TEST_F(ListFile, NamesUpToTheSystemLimitWork) {
  // The temporary file's name does not grow with the list's name.
  for (size_t size : {size_t{249}, size_t{254}, size_t{255}}) {
    const std::string name(size, 'n');
    ASSERT_TRUE(create_file_list("x" + std::to_string(size), name).has_value()) << size;
    EXPECT_EQ(read_file_list(name).value(), "x" + std::to_string(size));
  }
  EXPECT_EQ(create_file_list("x", std::string(256, 'n')).error(), "File name too long (os error 36)");
  EXPECT_EQ(entries(), 3u);
}

TEST_F(ListFile, AWriteRemovesTemporaryFilesThatNoWriterHolds) {
  ASSERT_TRUE(create_file_list("old", "list.txt").has_value());
  // Left by a writer that was killed: no one holds them.
  for (const char* name : {".list:abc123", ".list:ZZZZZZ"}) std::ofstream(dir_ / name) << "half a te";
  // Held by a live writer (its lock), and files that only look alike: all kept.
  std::ofstream(dir_ / ".list:live00") << "being written";
  const int live = ::open((dir_ / ".list:live00").c_str(), O_RDONLY);
  ASSERT_EQ(::flock(live, LOCK_EX), 0);
  for (const char* name : {".list:abc", ".list-abc123", "list.txt.abc123"}) std::ofstream(dir_ / name) << "mine";

  ASSERT_TRUE(create_file_list("new", "list.txt").has_value());
  ::close(live);
  EXPECT_EQ(names(),
            (std::set<std::string>{"list.txt", ".list:live00", ".list:abc", ".list-abc123", "list.txt.abc123"}));
  EXPECT_EQ(raw("list.txt"), "new");
}

}  // namespace
}  // namespace corvane::storage
