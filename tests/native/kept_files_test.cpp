// The kept files' writers and the setting aside of damaged files: one writer
// per file in arrival order, a burst of routine saves written once, and a
// damaged file moved aside whole, never over an earlier copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bridge/commands.hpp"
#include "data_folder_fixture.hpp"
#include "storage/coalescing_writer.hpp"
#include "storage/damaged_file.hpp"
#include "storage/in_order.hpp"
#include "storage/training_log.hpp"

namespace corvane::storage {
namespace {

using namespace std::chrono_literals;

// Runs the jobs each on its own thread, started last first (the worst order
// for a writer that trusted thread start-up), and answers their outcomes in
// the jobs' order.
template <typename Job>
auto run_started_backwards(std::vector<Job>& jobs) {
  std::vector<std::future<decltype(jobs[0]())>> futures(jobs.size());
  for (size_t i = jobs.size(); i-- > 0;) {
    futures[i] = std::async(std::launch::async, jobs[i]);
    std::this_thread::sleep_for(5ms);
  }
  std::vector<decltype(jobs[0]())> outcomes;
  for (auto& future : futures) {
    EXPECT_EQ(future.wait_for(10s), std::future_status::ready) << "a job never finished";
    outcomes.push_back(future.get());
  }
  return outcomes;
}

TEST(InOrder, WorkRunsInTheOrderTheTurnsWereTakenAndAnUnusedTurnBlocksNothing) {
  InOrder lane;
  std::vector<int> ran;
  std::mutex ran_mutex;
  std::vector<std::function<int()>> jobs;
  for (int i = 0; i < 6; ++i) {
    auto turn = lane.take();
    if (i == 2) continue;  // taken, then given up without running (its job is dropped)
    jobs.emplace_back([&, i, turn]() {
      turn->wait();
      {
        std::lock_guard lock(ran_mutex);
        ran.push_back(i);
      }
      turn->done();
      return i;
    });
  }
  run_started_backwards(jobs);
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 3, 4, 5}));
}

// A stand-in for the file: records every text written, can be made to fail.
struct Recorded {
  std::mutex mutex;
  std::vector<std::string> writes;
  std::string fail_with;
  CoalescingWriter::Write write() {
    return [this](const std::string& text) -> std::expected<void, std::string> {
      std::lock_guard lock(mutex);
      writes.push_back(text);
      if (!fail_with.empty()) return std::unexpected(fail_with);
      return {};
    };
  }
};

TEST(CoalescingWriter, ABurstIsOneWriteOfTheNewestTextWhateverOrderTheWorkersStartIn) {
  struct Case {
    std::chrono::milliseconds quiet, longest;
  };
  // No wait at all, and a quiet time the burst stays well inside.
  for (const auto& [quiet, longest] : {Case{0ms, 0ms}, Case{300ms, 10s}}) {
    Recorded file;
    CoalescingWriter writer(file.write(), quiet, longest);
    std::vector<CoalescingWriter::Job> jobs;
    for (const char* text : {"{\"a\":1}", "{\"a\":2}", "{\"a\":3}"}) jobs.push_back(writer.submit(text));
    for (const auto& outcome : run_started_backwards(jobs)) EXPECT_TRUE(outcome) << quiet.count();
    EXPECT_EQ(file.writes, std::vector<std::string>{"{\"a\":3}"}) << quiet.count();
  }
}

TEST(CoalescingWriter, AFailedWriteReachesTheSaveWhoseTextItHeld) {
  Recorded file;
  file.fail_with = "No space left on device (os error 28)";
  CoalescingWriter writer(file.write(), 300ms, 10s);
  std::vector<CoalescingWriter::Job> jobs{writer.submit("old"), writer.submit("new")};
  auto outcomes = run_started_backwards(jobs);
  EXPECT_TRUE(outcomes[0]);  // replaced before it was written: the newer save reports
  ASSERT_FALSE(outcomes[1]);
  EXPECT_EQ(outcomes[1].error(), "No space left on device (os error 28)");
  EXPECT_EQ(file.writes, std::vector<std::string>{"new"});
}

TEST(CoalescingWriter, TextsKeepComingYetEachWaitsNoLongerThanTheBound) {
  // A quiet time that never comes: with no time allowed beyond the first
  // unwritten text, every save is written as its turn comes.
  Recorded file;
  CoalescingWriter writer(file.write(), 1h, 0ms);
  for (const char* text : {"1", "2"}) {
    auto job = writer.submit(text);
    EXPECT_TRUE(job());
  }
  EXPECT_EQ(file.writes, (std::vector<std::string>{"1", "2"}));
}

TEST(CoalescingWriter, ClosingWritesWhatWaitsAtOnce) {
  Recorded file;
  CoalescingWriter writer(file.write(), 1h, 1h);
  auto waiting = std::async(std::launch::async, writer.submit("last change"));
  std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(file.writes.empty());
  writer.write_pending_now();
  ASSERT_EQ(waiting.wait_for(10s), std::future_status::ready);
  EXPECT_TRUE(waiting.get());
  EXPECT_EQ(file.writes, std::vector<std::string>{"last change"});
  // And afterwards nothing waits.
  EXPECT_TRUE(writer.submit("after")());
  EXPECT_EQ(file.writes.back(), "after");
}

class KeptFiles : public DataFolderTest {
 protected:
  static bridge::Outcome dispatch(const char* name, bridge::Json args) {
    return bridge::dispatch(bridge::Call{name, std::move(args)}, bridge::AppHandle{});
  }
  static bridge::Result settle(bridge::Outcome outcome) {
    if (auto* deferred = std::get_if<bridge::Deferred>(&outcome)) return deferred->run();
    return std::get<bridge::Result>(outcome);
  }
};

TEST_F(KeptFiles, TrainingLogAppendsLandInArrivalOrderAndRepairACutLineOnce) {
  // A crash cut the last line short; then runs end in quick succession.
  put("training-log.jsonl", "{\"n\":0}\n{\"n\":");
  std::vector<std::function<bridge::Result()>> jobs;
  for (int n = 1; n <= 8; ++n) {
    auto outcome = dispatch("append_training_log", {{"record", "{\"n\":" + std::to_string(n) + "}"}});
    ASSERT_TRUE(std::holds_alternative<bridge::Deferred>(outcome));
    jobs.push_back(std::get<bridge::Deferred>(outcome).run);
  }
  for (const auto& outcome : run_started_backwards(jobs)) EXPECT_TRUE(outcome) << outcome.error();
  std::string expected = "{\"n\":0}\n{\"n\":\n";
  for (int n = 1; n <= 8; ++n) expected += "{\"n\":" + std::to_string(n) + "}\n";
  EXPECT_EQ(raw("training-log.jsonl"), expected);
}

TEST_F(KeptFiles, ListWritesRunOnWorkersInArrivalOrderAndClosingLosesNone) {
  // A burst of catalogue changes, a read and a setting aside of the file: none
  // touches the disk on the thread the calls arrive on.
  std::vector<std::function<bridge::Result()>> jobs;
  auto ask = [&](const char* name, bridge::Json args) {
    auto outcome = dispatch(name, std::move(args));
    ASSERT_TRUE(std::holds_alternative<bridge::Deferred>(outcome)) << name << " ran on the calling thread";
    jobs.push_back(std::get<bridge::Deferred>(outcome).run);
  };
  for (int n = 1; n <= 6; ++n)
    ask("create_file_list", {{"text", "Plancha " + std::to_string(n)}, {"nameFile", "list.txt"}});
  ask("read_file_list", {{"nameFile", "list.txt"}});
  ask("create_file_list", {{"text", "Sentadillas"}, {"nameFile", "list.txt"}});
  EXPECT_FALSE(std::filesystem::exists(dir_ / "list.txt"));
  // The window closes before any worker has run; the transport then waits for them.
  bridge::cancel_long_commands();

  const auto outcomes = run_started_backwards(jobs);
  for (const auto& outcome : outcomes) EXPECT_TRUE(outcome) << outcome.error();
  EXPECT_EQ(outcomes[6].value_or("not read"), "Plancha 6");  // the read saw every change before it, none after
  EXPECT_EQ(raw("list.txt"), "Sentadillas");
  EXPECT_EQ(names(), std::set<std::string>{"list.txt"});

  // A name that is not bare is refused at once, as the file functions refuse it.
  for (const char* name : {"create_file_list", "read_file_list"}) {
    auto refused = dispatch(name, {{"text", "x"}, {"nameFile", "../list.txt"}});
    ASSERT_TRUE(std::holds_alternative<bridge::Result>(refused)) << name;
    EXPECT_EQ(std::get<bridge::Result>(refused).error(), "invalid file name") << name;
  }
}

TEST_F(KeptFiles, EachFileHasOneLaneWhicheverCommandWorksOnIt) {
  // A write, the setting aside of the same file and a read, asked for in that
  // order and started in the opposite one: the copy holds the write and the
  // read finds the file gone (a missing list file reads as a new empty one).
  // The routines' writes go through their coalescing writer, the setting aside
  // through the table: both must be the same lane.
  struct Case {
    const char* file;
    const char* write;
    bridge::Json write_args;
    const char* read;
    bridge::Json read_args;
    const char* read_after_aside;
  };
  const std::vector<Case> cases = {
      {"list.txt",
       "create_file_list",
       {{"text", "Plancha"}, {"nameFile", "list.txt"}},
       "read_file_list",
       {{"nameFile", "list.txt"}},
       ""},
      {"routines.json", "save_routines", {{"text", R"({"board":[]})"}}, "read_routines", bridge::Json::object(), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::vector<std::function<bridge::Result()>> jobs;
    for (const auto& [name, args] :
         {std::pair{c.write, c.write_args}, std::pair{"set_aside_damaged_file", bridge::Json{{"file", c.file}}}}) {
      auto outcome = dispatch(name, args);
      ASSERT_TRUE(std::holds_alternative<bridge::Deferred>(outcome)) << name;
      jobs.push_back(std::get<bridge::Deferred>(outcome).run);
    }
    const auto outcomes = run_started_backwards(jobs);
    ASSERT_TRUE(outcomes[0]) << outcomes[0].error();
    ASSERT_TRUE(outcomes[1]) << outcomes[1].error();
    const std::filesystem::path copy = outcomes[1]->get<std::string>();
    EXPECT_EQ(raw(copy.filename().string()), c.write_args["text"].get<std::string>());
    EXPECT_EQ(settle(dispatch(c.read, c.read_args)).value_or("not read"), c.read_after_aside);
  }
}

TEST_F(KeptFiles, ADamagedFileGoesAsideWholeAndNeverOverAnEarlierCopy) {
  // Every way of moving it: the no-replace rename, and the fallbacks for file
  // systems without it (a second link) or without hard links (a reserved name).
  for (const MoveAside way : {MoveAside::NoReplaceRename, MoveAside::Link, MoveAside::ReservedName}) {
    SCOPED_TRACE(static_cast<int>(way));
    std::filesystem::remove_all(dir_);
    const std::string damaged = "{\"routines\":[{\"name\":\"Piernas\",}]}\xff";
    put("routines.json", damaged);
    put("routines.json.damaged-20261216-154210", "an earlier copy");
    auto aside = set_aside_damaged_in(dir_, "routines.json", "20261216-154210", way);
    ASSERT_TRUE(aside) << aside.error();
    EXPECT_EQ(*aside, dir_ / "routines.json.damaged-20261216-154210-2");
    EXPECT_EQ(raw("routines.json.damaged-20261216-154210-2"), damaged);
    EXPECT_EQ(raw("routines.json.damaged-20261216-154210"), "an earlier copy");
    EXPECT_EQ(names(), (std::set<std::string>{"routines.json.damaged-20261216-154210",
                                              "routines.json.damaged-20261216-154210-2"}));
    // The copy may hold a secret: readable by the user only.
    EXPECT_EQ(std::filesystem::status(*aside).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // Nothing left to set aside.
    EXPECT_EQ(set_aside_damaged_in(dir_, "routines.json", "20261216-154210", way).error(),
              "No such file or directory (os error 2)");
    EXPECT_EQ(entries(), 2u);
  }
}

TEST_F(KeptFiles, TheCommandTakesOnlyTheKeptFilesNames) {
  put("list.txt", "Sentadillas;\xff");
  put("routines.json", "{,}");
  put("training-log.jsonl", "{}\n");
  for (const char* name : {"list.txt", "routines.json"}) {
    auto aside = settle(dispatch("set_aside_damaged_file", {{"file", name}}));
    ASSERT_TRUE(aside) << name << ": " << aside.error();
    const std::filesystem::path path = aside->get<std::string>();
    EXPECT_EQ(path.parent_path(), dir_);
    EXPECT_TRUE(path.filename().string().starts_with(std::string(name) + ".damaged-")) << path;
    EXPECT_FALSE(std::filesystem::exists(dir_ / name));
  }
  for (const char* name : {"training-log.jsonl", "../list.txt", "/etc/passwd", "", "webview"}) {
    EXPECT_EQ(settle(dispatch("set_aside_damaged_file", {{"file", name}})).error(),
              std::string("not a kept file: ") + name);
  }
  EXPECT_EQ(raw("training-log.jsonl"), "{}\n");
  EXPECT_EQ(settle(dispatch("set_aside_damaged_file", bridge::Json::object())).error(),
            "invalid args `file` for command `set_aside_damaged_file`: command set_aside_damaged_file missing "
            "required key file");
}

}  // namespace
}  // namespace corvane::storage
