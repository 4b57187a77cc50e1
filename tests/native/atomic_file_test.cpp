// Whole-file replacement with more than one writer in the same folder: the
// routines are written on a worker while the list is written elsewhere, and
// each writer clears away temporary files that a crash left behind.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include "data_folder_fixture.hpp"
#include "storage/atomic_file.hpp"

namespace corvane::storage {
namespace {

namespace fs = std::filesystem;

class AtomicFile : public DataFolderTest {
 protected:
  void SetUp() override {
    DataFolderTest::SetUp();
    fs::create_directories(dir_);
  }
};

// Both ways of making the temporary file: without a name until it is written
// (this folder's file system has such files), and named from the start, as on
// file systems without them.
class AtomicFileWays : public AtomicFile, public ::testing::WithParamInterface<TempFiles> {};

INSTANTIATE_TEST_SUITE_P(TempFiles, AtomicFileWays,
                         ::testing::Values(TempFiles::AnonymousWherePossible, TempFiles::Named),
                         [](const auto& case_info) {
                           return case_info.param == TempFiles::Named ? std::string("Named") : std::string("Anonymous");
                         });

TEST_P(AtomicFileWays, TwoWritersInOneFolderLoseNoSave) {
  // Each writer's clean-up looks at every temporary file in the folder while
  // the other writer creates its own: none may take the other's.
  constexpr int kWrites = 2000;
  std::atomic<int> failures = 0;
  std::mutex first_mutex;
  std::string first_failure;
  auto writer = [&](const std::string& name) {
    for (int i = 0; i < kWrites; ++i) {
      if (auto written = replace_file(dir_, name, name + " " + std::to_string(i), GetParam()); !written) {
        ++failures;
        std::lock_guard lock(first_mutex);
        if (first_failure.empty()) first_failure = written.error();
      }
    }
  };
  std::thread list(writer, "list.txt");
  std::thread routines(writer, "routines.json");
  list.join();
  routines.join();
  std::printf("failed saves: %d of %d\n", failures.load(), 2 * kWrites);
  EXPECT_EQ(failures, 0) << "first: " << first_failure;
  EXPECT_EQ(raw("list.txt"), "list.txt " + std::to_string(kWrites - 1));
  EXPECT_EQ(raw("routines.json"), "routines.json " + std::to_string(kWrites - 1));
  EXPECT_EQ(names(), (std::set<std::string>{"list.txt", "routines.json"}));
}

}  // namespace
}  // namespace corvane::storage
