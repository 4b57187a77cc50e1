// Reading a routine file someone gave Corvane: only a regular file of at most
// 1 MiB of UTF-8 text is read; everything else is refused with what is wrong,
// without waiting on what is not a file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bridge/commands.hpp"
#include "bridge/routine_file_commands.hpp"

namespace corvane::bridge {
namespace {

namespace fs = std::filesystem;

// Gives each test a new folder of its own, removed with all it holds when the test ends.
class RoutineFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp() writes the chosen letters over the X's in place, so it needs a writable string,
    // and dir_ can be set only after it has succeeded.
    std::string pattern = (fs::temp_directory_path() / "corvane-routine-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string write(const std::string& name, const std::string& bytes) {
    const fs::path path = dir_ / name;
    // The stream is a temporary, closed at the end of this statement, so the bytes are on file
    // before the path is handed back. Binary mode keeps them as given.
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }

  fs::path dir_;
};

TEST_F(RoutineFileTest, ReadsTheTextOfASmallUtf8File) {
  const std::string text = R"({"name":"Piernas ñ 🏋"})";
  EXPECT_EQ(read_routine_file(write("a.corvane", text)).value(), text);
  // The bound is inclusive: exactly kMaxRoutineFileBytes is read here, and one byte more is
  // refused in the next test.
  const std::string limit(kMaxRoutineFileBytes, 'a');
  EXPECT_EQ(read_routine_file(write("limit.corvane", limit)).value().size(), kMaxRoutineFileBytes);
  EXPECT_EQ(read_routine_file(write("empty.corvane", "")).value(), "");
}

TEST_F(RoutineFileTest, RefusesWhatIsNotASmallTextFile) {
  // Nobody writes to this FIFO, so a plain blocking open for reading would wait for ever and hang
  // the test.
  const std::string fifo = (dir_ / "fifo.corvane").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The "cut" row holds the first three bytes of a four-byte character. A bare file name is
  // refused as not a full path, not looked up in the current folder.
  const struct {
    std::string path;
    std::string error;
  } cases[] = {
      {write("big.corvane", std::string(kMaxRoutineFileBytes + 1, 'a')), "ocupa más de 1 MiB"},
      {write("latin1.corvane", "{\"name\":\"Pi\xe9rnas\"}"), "no es texto UTF-8"},
      {write("cut.corvane", "{\"name\":\"\xf0\x9f\x8f\"}"), "no es texto UTF-8"},
      {dir_.string(), "no es un archivo normal"},
      {fifo, "no es un archivo normal"},
      {(dir_ / "missing.corvane").string(), "No such file or directory (os error 2)"},
      {"a.corvane", "no es la ruta completa de un archivo"},
      {"", "no es la ruta completa de un archivo"},
  };
  for (const auto& c : cases) {
    auto read = read_routine_file(c.path);
    ASSERT_FALSE(read.has_value()) << c.path;
    EXPECT_EQ(read.error(), c.error) << c.path;
  }
}

TEST_F(RoutineFileTest, OpenCommandAnswersThePathAndTextOrNothingWhenCancelled) {
  const std::string path = write("b.corvane", "{}");
  int asked = 0;
  const AppHandle app{
      .window_size = {},
      .open_uri = {},
      .keep_screen_awake = {},
      .save_text_as = {},
      .choose_file_to_open = [&](const std::string&) -> std::expected<std::optional<std::string>, std::string> {
        // The first question is answered with the path and later ones with nothing, as when the
        // user cancels.
        return ++asked == 1 ? std::optional<std::string>(path) : std::nullopt;
      },
      .media_state = {},
      .players = {},
      .page_ready = {},
  };
  auto run = [&](std::optional<Json> args) {
    auto outcome = dispatch(Call{"open_routine_file", std::move(args)}, app);
    return std::get<Deferred>(outcome).run();
  };
  EXPECT_EQ(run(Json::object()).value(), (Json{{"path", path}, {"text", "{}"}}));
  // Cancelling is a success with null, not an error, so the page can tell it from a file that
  // could not be read.
  EXPECT_EQ(run(Json::object()).value(), Json(nullptr));
  // A path in the arguments is read directly, without the chooser; the count staying at 2 below
  // proves it.
  EXPECT_EQ(run(Json{{"path", path}}).value(), (Json{{"path", path}, {"text", "{}"}}));
  EXPECT_EQ(asked, 2);
  EXPECT_FALSE(run(Json{{"path", 3}}).has_value());
}

}  // namespace
}  // namespace corvane::bridge
