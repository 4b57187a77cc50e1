// The routines file commands against a real temporary data folder.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "bridge/commands.hpp"
#include "data_folder_fixture.hpp"
#include "storage/list_file.hpp"
#include "storage/routines_file.hpp"

namespace corvane::storage {
namespace {

namespace fs = std::filesystem;

class RoutinesFile : public DataFolderTest {};

TEST_F(RoutinesFile, NothingStoredReadsEmptyAndCreatesNothing) {
  auto text = read_routines();
  ASSERT_TRUE(text) << text.error();
  EXPECT_EQ(*text, "");
  // Reading must not create the data folder as a side effect.
  EXPECT_FALSE(fs::exists(dir_));
}

TEST_F(RoutinesFile, RoundTripBesideAnUntouchedListFile) {
  // The list file shares the folder, so the checks below can show that saving routines leaves its
  // neighbour alone.
  ASSERT_TRUE(create_file_list("Sentadillas;Flexiones", "list.txt"));
  const std::string first = R"({"board":{"entries":[{"name":"Sentadillas","minutes":"0","seconds":"30"}],"cycles":3}})";
  const std::string second = R"({"routines":[{"name":"Día de piernas","entries":[]}]})";
  ASSERT_TRUE(save_routines(first));
  EXPECT_EQ(*read_routines(), first);
  ASSERT_TRUE(save_routines(second));  // shorter over longer: nothing left over
  EXPECT_EQ(*read_routines(), second);
  EXPECT_EQ(raw("routines.json"), second);
  EXPECT_EQ(raw("list.txt"), "Sentadillas;Flexiones");
  // Only the two files: no temporary file stays behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator{}), 2);
}

TEST_F(RoutinesFile, RefusalsKeepTheStoredText) {
  const std::string good = R"({"board":null})";
  ASSERT_TRUE(save_routines(good));
  // An array and a bare string are valid JSON but not objects, so parsing alone is not enough. The
  // last row is a well-formed object, 8 bytes over kMaxRoutinesSize because of the braces, key and
  // quotes around the x's, so only its size can refuse it.
  const struct {
    std::string text, error;
  } refusals[] = {
      {"", "routines must be a JSON object"},
      {"[1,2]", "routines must be a JSON object"},
      {R"({"board":)", "routines must be a JSON object"},
      {"\"text\"", "routines must be a JSON object"},
      {"{\"a\":\"" + std::string(kMaxRoutinesSize, 'x') + "\"}", "routines text larger than 1048576 bytes"},
  };
  for (const auto& [text, error] : refusals) {
    auto saved = save_routines(text);
    ASSERT_FALSE(saved) << text.substr(0, 20);
    EXPECT_EQ(saved.error(), error);
    // Checked after each refusal, so the text is judged before the stored file is touched.
    EXPECT_EQ(*read_routines(), good);
  }
}

TEST_F(RoutinesFile, AFailedWriteLeavesTheOldTextWhole) {
  const std::string good = R"({"routines":[]})";
  ASSERT_TRUE(save_routines(good));
  // A file-size limit makes the write fail part-way (also as root).
  struct rlimit old_limit;
  ::getrlimit(RLIMIT_FSIZE, &old_limit);
  ::signal(SIGXFSZ, SIG_IGN);
  // Only the soft limit is lowered; the hard one is kept so the old value can be put back without
  // privileges. Going over it also raises SIGXFSZ, which ends the process by default, so that
  // signal is ignored first and the write returns an error instead.
  struct rlimit small = {16, old_limit.rlim_max};
  ::setrlimit(RLIMIT_FSIZE, &small);
  // This text is 44 bytes, well over the 16 allowed. The limit is lifted straight after the call
  // and before any check, because a failed ASSERT would leave the test with it still in force.
  auto saved = save_routines(R"({"routines":[{"name":"larga","entries":[]}]})");
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  ASSERT_FALSE(saved);
  EXPECT_NE(saved.error().find("(os error"), std::string::npos) << saved.error();
  // The old text is still whole, so a failed save must not have written over the stored file in
  // place.
  EXPECT_EQ(*read_routines(), good);
}

TEST_F(RoutinesFile, NotUtf8IsAnError) {
  // Put there directly, since the point is what reading does with bytes that are already in the
  // file.
  put("routines.json", "{\"a\":\"\xff\"}");
  auto text = read_routines();
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error(), "stream did not contain valid UTF-8");
}

TEST_F(RoutinesFile, CommandsThroughTheBridge) {
  // An empty handle is enough, as these commands use the data folder and not the shell's
  // functions.
  bridge::AppHandle app;
  // A save is written on a worker (the transport's); run it here.
  auto call = [&](const char* name, bridge::Json args) {
    // Runs a deferred call on the spot and hands back a ready result as it is, so the checks need
    // not know which kind each command gives.
    auto outcome = bridge::dispatch(bridge::Call{name, std::move(args)}, app);
    if (auto* deferred = std::get_if<bridge::Deferred>(&outcome)) return deferred->run();
    return std::get<bridge::Result>(outcome);
  };
  auto empty = call("read_routines", bridge::Json::object());
  ASSERT_TRUE(empty);
  EXPECT_EQ(*empty, "");
  ASSERT_TRUE(call("save_routines", {{"text", R"({"board":{}})"}}));
  EXPECT_EQ(*call("read_routines", bridge::Json::object()), R"({"board":{}})");
  // Refusals answer at once, on the thread the call came on.
  auto refused = bridge::dispatch(bridge::Call{"save_routines", bridge::Json{{"text", "[]"}}}, app);
  // Had the refusal been left to the worker, this would be a Deferred. The text is checked before
  // any writing is put off.
  ASSERT_TRUE(std::holds_alternative<bridge::Result>(refused));
  EXPECT_EQ(std::get<bridge::Result>(refused).error(), "routines must be a JSON object");
  // A missing key is reported with both the argument and the command, unlike a text that is
  // present but wrong.
  auto missing = call("save_routines", bridge::Json::object());
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(),
            "invalid args `text` for command `save_routines`: command save_routines missing required key text");
}

}  // namespace
}  // namespace corvane::storage
