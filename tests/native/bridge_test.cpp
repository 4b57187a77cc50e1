// The command table: dispatch by name, argument decoding texts, answers, access rules.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "bridge/call_message.hpp"
#include "bridge/commands.hpp"
#include "bridge/navigation_rules.hpp"
#include "bridge/opener_scope.hpp"

namespace corvane::bridge {
namespace {

// Drives the command table without a window. A call goes through dispatch together with an
// AppHandle whose callbacks write into a Recorder, and the tests then compare both the answer and
// what was recorded. The run helpers turn immediate results and deferred work into one Result, so
// most tests need not care which of the two they got. Message decoding, answer encoding and the
// URI rules are checked directly, mostly as tables of cases. The callbacks point back at their
// Recorder, which therefore has to outlive each handle and any deferred work that uses it.
struct Recorder {
  std::vector<std::string> opened;
  std::expected<WindowSize, std::string> size = WindowSize{1024, 768};
  std::vector<Json> media;

  // The lambdas read the recorder when they are called, not when the handle is made, so a test can
  // change size between calls. The callbacks left empty are not available to the commands run
  // here.
  AppHandle handle() {
    return AppHandle{
        .window_size = [this] { return size; },
        .open_uri = [this](const std::string& uri) -> std::expected<void, std::string> {
          opened.push_back(uri);
          return {};
        },
        .keep_screen_awake = {},
        .save_text_as = {},
        .choose_file_to_open = {},
        .media_state = [this](const Json& state) -> std::string {
          // Refused before it is stored, so media holds accepted states only.
          if (state.value("status", "") == "Spinning") return "unknown playback status: Spinning";
          media.push_back(state);
          return {};
        },
        .players = {},
        .page_ready = {},
    };
  }
};

// args is optional because nullopt has a meaning of its own: the call came with a bytes payload
// instead of keyed arguments.
Result run(const std::string& name, std::optional<Json> args, Recorder& recorder) {
  // The handle is a temporary that is gone once this statement ends. Deferred work runs after
  // that, so it cannot rely on a reference to it.
  auto outcome = dispatch(Call{name, std::move(args)}, recorder.handle());
  // Work for a worker runs here, as the worker would run it.
  if (auto* deferred = std::get_if<Deferred>(&outcome)) return deferred->run();
  return std::get<Result>(outcome);
}

// For tests that look at the answer alone: the recorder, and whatever it noted, ends with the
// call.
Result run(const std::string& name, Json args = Json::object()) {
  Recorder recorder;
  return run(name, std::move(args), recorder);
}

// Gives the file commands a data folder of their own by pointing XDG_DATA_HOME at a temporary
// root, which is removed with all its contents after the test.
class TempDataHome : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's folder.
    root_ = std::filesystem::temp_directory_path() / ("corvane-bridge-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root_);
    ::setenv("XDG_DATA_HOME", root_.c_str(), 1);
  }
  void TearDown() override { std::filesystem::remove_all(root_); }
  std::filesystem::path root_;
};

TEST(Dispatch, AnswersTheFixedCommands) {
  EXPECT_EQ(run("greet", {{"name", "Ana"}}).value(), "Hola, Ana! Sos un reberendo pelotudo!");
  // An empty name is a value like any other; only a missing or ill-typed one is an error.
  EXPECT_EQ(run("greet", {{"name", ""}}).value(), "Hola, ! Sos un reberendo pelotudo!");
  EXPECT_EQ(run("temporizador").value(), "El temporizador se ha iniciado");
  // Extra keys are ignored.
  EXPECT_EQ(run("greet", {{"name", "Ana"}, {"other", 1}}).value(), "Hola, Ana! Sos un reberendo pelotudo!");
}

TEST(Dispatch, RejectsNamesThatAreNotExactlyACommand) {
  // "plugin:" without a "|" names no plug-in command: it is unknown, not refused by the rules.
  for (const std::string name :
       {"Greet", "greet ", "GET_WINDOW_SIZE", "read_file_lists", "", "login_spotif", "plugin:foo", "plugin:"}) {
    // The name comes back in the message exactly as given, so "greet " keeps its trailing space
    // there.
    EXPECT_EQ(run(name).error(), "Command " + name + " not found") << name;
  }
}

TEST(Dispatch, LoginRunsDeferredAndDecodesOnTheWorker) {
  Recorder recorder;
  auto outcome = dispatch(Call{"login_spotify", Json::object()}, recorder.handle());
  // The call lacks clientId, yet dispatch still answers with deferred work: the missing key shows
  // up only when that work runs.
  ASSERT_TRUE(std::holds_alternative<Deferred>(outcome));
  EXPECT_EQ(std::get<Deferred>(outcome).run().error(),
            "invalid args `clientId` for command `login_spotify`: command login_spotify missing required key clientId");
  // Decoding failed first, so no address was handed to the shell.
  EXPECT_TRUE(recorder.opened.empty());
}

TEST(ArgumentDecoding, GivesTheExactTexts) {
  struct Case {
    std::string command;
    std::optional<Json> args;
    std::string error;
  };
  // The cases also fix the order of decoding. With both keys missing, create_file_list complains
  // about text; nameFile is reported once text is there.
  const std::vector<Case> cases = {
      {"read_file_list", Json::object(),
       "invalid args `nameFile` for command `read_file_list`: command read_file_list missing required key nameFile"},
      {"create_file_list", Json{{"text", "a"}},
       "invalid args `nameFile` for command `create_file_list`: command create_file_list missing required key "
       "nameFile"},
      {"create_file_list", Json::object(),
       "invalid args `text` for command `create_file_list`: command create_file_list missing required key text"},
      {"create_file_list", Json{{"text", 5}, {"nameFile", "list.txt"}},
       "invalid args `text` for command `create_file_list`: invalid type: integer `5`, expected a string"},
      {"greet", Json{{"name", nullptr}},
       "invalid args `name` for command `greet`: invalid type: null, expected a string"},
      {"greet", Json{{"name", true}},
       "invalid args `name` for command `greet`: invalid type: boolean `true`, expected a string"},
      {"greet", Json{{"name", Json::array()}},
       "invalid args `name` for command `greet`: invalid type: sequence, expected a string"},
      {"greet", std::nullopt,
       "invalid args `name` for command `greet`: command greet expected a value for key name but the IPC call used a "
       "bytes payload"},
  };
  for (const auto& c : cases) {
    Recorder recorder;
    EXPECT_EQ(run(c.command, c.args, recorder).error(), c.error) << c.command;
  }
}

TEST_F(TempDataHome, AnIllTypedArgumentLeavesTheFileAlone) {
  ASSERT_TRUE(run("create_file_list", {{"text", "Sentadillas"}, {"nameFile", "list.txt"}}).has_value());
  // Placed between a good save and a read: if the file were opened or emptied before the arguments
  // were decoded, the read below would not find "Sentadillas".
  EXPECT_FALSE(run("create_file_list", {{"text", 5}, {"nameFile", "list.txt"}}).has_value());
  EXPECT_EQ(run("read_file_list", {{"nameFile", "list.txt"}}).value(), "Sentadillas");
  // Saving an empty text is a valid save, and a save without a failure answers null.
  EXPECT_EQ(run("create_file_list", {{"text", ""}, {"nameFile", "list.txt"}}).value(), nullptr);
}

TEST(CallMessage, DecodesOnlyKeyedCallsAndSurvivesAnything) {
  const std::string key = "k3y";
  struct Case {
    std::string text;
    std::string error;  // empty: decoded
  };
  // The key decides which error is given. Text that does not parse, or parses without the right
  // key at its top level, is refused as not from the page; malformed is kept for messages whose
  // key matched. The last case nests 100000 arrays under a valid key and has to come back as an
  // error rather than exhaust the stack.
  const std::string refused(kNotFromThePage), malformed(kMalformedCall);
  const std::vector<Case> cases = {
      {R"({"key":"k3y","cmd":"greet","args":{"name":"Ana"}})", ""},
      {R"({"key":"k3y","cmd":"greet"})", ""},
      {R"({"key":"k3y","cmd":"greet","bytes":true})", ""},
      {R"({"key":"k3y","cmd":"greet","bytes":false,"args":{}})", ""},
      // No key, another key, a key of another type, not an object, not JSON.
      {R"({"cmd":"greet","args":{}})", refused},
      {R"({"key":"k3Y","cmd":"greet"})", refused},
      {R"({"key":"k3","cmd":"greet"})", refused},
      {R"({"key":["k3y"],"cmd":"greet"})", refused},
      {R"(["k3y","greet"])", refused},
      {R"("k3y")", refused},
      {"", refused},
      {"{\"key\":\"k3y\",", refused},
      {"{\"key\":\"k3y\",\"cmd\":\"\xFF\"}", refused},
      // Keyed, but not of the call's form: a member of the wrong type used to end the process.
      {R"({"key":"k3y","cmd":"greet","bytes":"yes"})", malformed},
      {R"({"key":"k3y","cmd":"greet","bytes":1})", malformed},
      {R"({"key":"k3y","cmd":"greet","bytes":null})", malformed},
      {R"({"key":"k3y","cmd":7})", malformed},
      {R"({"key":"k3y"})", malformed},
      {R"({"key":"k3y","cmd":"greet","args":)" + std::string(100000, '[') + std::string(100000, ']') + "}", malformed},
  };
  for (const auto& c : cases) {
    auto call = decode_call(c.text, key);
    // An empty text stands for success on both sides of the comparison. The message is cut to 80
    // characters because the nested case is over 200000 long.
    EXPECT_EQ(call ? "" : call.error(), c.error) << c.text.substr(0, 80);
  }

  auto call = decode_call(R"({"key":"k3y","cmd":"greet","args":{"name":"Ana"}})", key);
  EXPECT_EQ(call->name, "greet");
  EXPECT_EQ(call->args, (Json{{"name", "Ana"}}));
  // Left-out args become an empty object, so a command then reports its missing key. With bytes
  // set to true the args are absent altogether, even when the message carries some, as the next
  // check shows.
  EXPECT_EQ(decode_call(R"({"key":"k3y","cmd":"greet"})", key)->args, Json::object());
  EXPECT_FALSE(decode_call(R"({"key":"k3y","cmd":"greet","bytes":true,"args":{}})", key)->args.has_value());
  // A message that carries the key in nested form is no keyed message.
  EXPECT_EQ(decode_call(R"({"args":{"key":"k3y"},"cmd":"greet"})", key).error(), refused);
}

TEST(AnswerEncoding, WrapsValuesAndErrors) {
  EXPECT_EQ(encode_answer(Json("Hola")), R"({"ok":true,"value":"Hola"})");
  EXPECT_EQ(encode_answer(Json(nullptr)), R"({"ok":true,"value":null})");
  EXPECT_EQ(encode_answer(Json::array({1024, 768})), R"({"ok":true,"value":[1024,768]})");
  // Members come out in alphabetical order, which puts "error" before "ok" but "ok" before
  // "value". Quotes in the text are escaped, while "í" stays as plain UTF-8.
  EXPECT_EQ(encode_answer(std::unexpected<std::string>("día \"x\"")), R"({"error":"día \"x\"","ok":false})");
}

TEST(WindowSize, AnswersThePairOrTheError) {
  Recorder recorder;
  EXPECT_EQ(run("get_window_size", Json::object(), recorder).value().dump(), "[1024,768]");
  // The same recorder now fails: the next run builds a new handle, whose callback returns the size
  // as it is at that moment.
  recorder.size = std::unexpected<std::string>("the window size cannot be read");
  EXPECT_EQ(run("get_window_size", Json::object(), recorder).error(), "the window size cannot be read");
}

TEST(MediaState, ReachesTheShellOnlyAsAnObjectAndCarriesItsRefusal) {
  Recorder recorder;
  // Wraps a state under the key the command expects, whatever its type, so that ill-typed states
  // can be sent too.
  auto with_state = [](Json state) {
    Json args = Json::object();
    args["state"] = std::move(state);
    return args;
  };
  const Json state = {{"status", "Playing"}, {"title", "Plancha"}, {"lengthUs", 30'000'000}};
  const Result taken = run("set_media_state", with_state(state), recorder);
  ASSERT_TRUE(taken.has_value()) << taken.error();
  EXPECT_EQ(*taken, Json(nullptr));
  // Stops the test here if nothing was recorded, since the next line indexes the first element.
  ASSERT_EQ(recorder.media.size(), 1U);
  EXPECT_EQ(recorder.media[0], state);
  EXPECT_EQ(run("set_media_state", with_state({{"status", "Spinning"}}), recorder).error(),
            "unknown playback status: Spinning");
  EXPECT_EQ(run("set_media_state", with_state(Json::array({1})), recorder).error(),
            "invalid args `state` for command `set_media_state`: invalid type: sequence, expected an object");
  EXPECT_EQ(run("set_media_state", Json::object(), recorder).error(),
            "invalid args `state` for command `set_media_state`: command set_media_state missing required key state");
  // Still the one accepted state: the refused, the ill-typed and the missing one left no trace.
  EXPECT_EQ(recorder.media.size(), 1U);
}

TEST(PluginCalls, OnlyTheOpenerWithinItsScope) {
  Recorder recorder;
  EXPECT_EQ(run("plugin:opener|open_url", Json{{"url", "https://example.org/a"}}, recorder).value(), nullptr);
  EXPECT_EQ(recorder.opened, std::vector<std::string>{"https://example.org/a"});

  // The command is allowed but its argument is out of scope, so the refusal has to come before
  // open_uri is called; the unchanged count shows that it did.
  EXPECT_FALSE(run("plugin:opener|open_url", Json{{"url", "file:///etc/passwd"}}, recorder).has_value());
  EXPECT_EQ(recorder.opened.size(), 1u);
  // These have the plug-in form with a "|", so they get the access refusal instead of "not found".
  // The last one shows that the opener's other commands are not let in along with open_url.
  for (const std::string name : {"plugin:window|set_size", "plugin:shell|execute", "plugin:opener|open_path"}) {
    EXPECT_EQ(run(name, Json::object(), recorder).error(), "Command " + name + " not allowed by ACL");
  }
  EXPECT_EQ(recorder.opened.size(), 1u);
}

TEST(NavigationRules, MainFrameStaysOnThePageFramesMayLoadTheWeb) {
  struct Case {
    std::string uri;
    // Expected answers for the main frame in normal use, for the main frame under automation, and
    // for an embedded frame.
    bool main, main_automated, frame;
  };
  const std::vector<Case> cases = {
      {"corvane://app/index.html", true, true, true},
      {"corvane://app", true, true, true},
      {"corvane://app?x#y", true, true, true},
      {"corvane://app#top", true, true, true},
      {"corvane://app.evil/index.html", false, false, false},
      {"corvane://app:8080/", false, false, false},
      {"corvane://app@evil/", false, false, false},
      {"corvane://other/", false, false, false},
      {"about:blank", false, true, true},
      {"about:srcdoc", false, false, true},
      {"https://sdk.example/embedded", false, false, true},
      {"http://127.0.0.1:5000/frame.html", false, false, true},
      {"data:text/html,<p>x", false, false, true},
      {"blob:corvane://app/5c1e", false, false, true},
      {"file:///etc/passwd", false, false, false},
      {"javascript:alert(1)", false, false, false},
      {"ftp://a.example/", false, false, false},
      {"", false, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(main_frame_may_show(c.uri, false), c.main) << c.uri;
    EXPECT_EQ(main_frame_may_show(c.uri, true), c.main_automated) << c.uri;
    EXPECT_EQ(frame_may_load(c.uri, false), c.frame) << c.uri;
  }
}

TEST(OpenerScope, AllowsOnlyTheFourSchemes) {
  struct Case {
    std::string url;
    bool allowed;
  };
  const std::vector<Case> cases = {
      {"http://a.example/", true},  {"https://a.example/x?y=1", true}, {"HTTPS://A.EXAMPLE/", true},
      {"mailto:a@b.example", true}, {"tel:+34600000000", true},        {"file:///etc/passwd", false},
      {"ftp://a.example/", false},  {"javascript:alert(1)", false},    {"corvane://app/", false},
      {"https://", false},          {"https://a.example/\n-x", false}, {"smb://host/share", false},
  };
  for (const auto& c : cases) EXPECT_EQ(opener_may_open(c.url), c.allowed) << c.url;
}

}  // namespace
}  // namespace corvane::bridge
