// The bridge's handling of a call message from the page: a JSON text naming
// the command, its argument object (or a raw-bytes payload) and the launch key,
// decoded and dispatched to the command table, the answer encoded for the page.
// The list file commands run for real, in a private data folder. Besides not
// crashing:
// - only a message carrying the launch key is dispatched;
// - no command throws (dispatch would turn that into an "internal error"
//   answer, which hides a fault rather than being one);
// - every answer is JSON the page can read;
// - the opener is only ever asked for http, https, mailto and tel URLs without
//   blanks or control characters;
// - the list file commands never touch anything outside the data folder.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "bridge/call_message.hpp"
#include "bridge/commands.hpp"
#include "check.hpp"

namespace fs = std::filesystem;
using corvane::bridge::Json;
using corvane::fuzz::check;

namespace {

constexpr std::string_view kLaunchKey = "k";
fs::path g_root;       // everything the commands may see
fs::path g_data_home;  // XDG_DATA_HOME inside it

bool in_opener_scope(const std::string& url) {
  std::string head = url.substr(0, 8);
  for (auto& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (unsigned char c : url) {
    if (c <= 0x20 || c == 0x7F) return false;
  }
  return head.starts_with("http://") || head.starts_with("https://") || head.starts_with("mailto:") ||
         head.starts_with("tel:");
}

// Every file the commands left must lie directly in the application's data
// folder; anything else escaped it.
void check_and_clear_files() {
  const fs::path app_dir = g_data_home / "com.corvane.app";
  for (const auto& entry : fs::recursive_directory_iterator(g_root)) {
    const fs::path& path = entry.path();
    const bool allowed = path == g_data_home || path == app_dir || path.parent_path() == app_dir;
    check(allowed, "the list file commands stay inside the data folder");
  }
  std::error_code ignored;
  fs::remove_all(app_dir, ignored);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Files are synced on every write: in memory (/dev/shm) that costs little.
  std::string pattern =
      fs::exists("/dev/shm") ? "/dev/shm/corvane-fuzz-bridge-XXXXXX" : "/tmp/corvane-fuzz-bridge-XXXXXX";
  const char* made = ::mkdtemp(pattern.data());
  if (made == nullptr) std::abort();
  g_root = made;
  g_data_home = g_root / "data";
  fs::create_directories(g_data_home);
  ::setenv("XDG_DATA_HOME", g_data_home.c_str(), 1);
  ::setenv("HOME", (g_root / "home").c_str(), 1);
  std::atexit([] {
    std::error_code ignored;
    fs::remove_all(g_root, ignored);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // A short key, so that inputs get past the check often enough to reach the commands.
  const auto call = corvane::bridge::decode_call(text, kLaunchKey);
  if (!call) {
    check(call.error() == corvane::bridge::kNotFromThePage || call.error() == corvane::bridge::kMalformedCall,
          "a refused message gets one of the two refusals");
    return 0;
  }
  const auto message = Json::parse(text, nullptr, false);
  check(message.is_object() && message.contains("key") && message["key"] == kLaunchKey,
        "only a message with the launch key is dispatched");

  corvane::bridge::AppHandle app{
      .window_size = []() -> std::expected<corvane::bridge::WindowSize, std::string> {
        return corvane::bridge::WindowSize{1024, 768};
      },
      .open_uri = [](const std::string& url) -> std::expected<void, std::string> {
        check(in_opener_scope(url), "the opener only gets URLs of its scope");
        return {};
      },
      .keep_screen_awake = [](bool) {},
      .save_text_as = [](const std::string&, const std::string&, const std::string&)
          -> std::expected<std::optional<std::string>, std::string> { return std::nullopt; },
      .choose_file_to_open = [](const std::string&) -> std::expected<std::optional<std::string>, std::string> {
        return std::nullopt;
      },
      .media_state = [](const Json&) { return std::string(); },
      .players = {},
      .page_ready = {},
  };
  auto outcome = corvane::bridge::dispatch(*call, app);
  // The kept files' commands run on a worker: run them here, as it would.
  if (auto* deferred = std::get_if<corvane::bridge::Deferred>(&outcome);
      deferred != nullptr &&
      (call->name == "read_file_list" || call->name == "create_file_list" || call->name == "set_aside_damaged_file")) {
    outcome = deferred->run();
  }
  if (auto* result = std::get_if<corvane::bridge::Result>(&outcome)) {
    check(result->has_value() || !result->error().starts_with("internal error"), "no command throws");
    const auto answer = Json::parse(corvane::bridge::encode_answer(*result), nullptr, false);
    check(answer.is_object() && answer.contains("ok"), "the answer is a JSON envelope");
  }
  // Other deferred commands are not run: the sign-in opens a browser and waits on a port.
  check_and_clear_files();
  return 0;
}
