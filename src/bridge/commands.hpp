#pragma once
#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "bridge/player_request.hpp"

namespace corvane::bridge {

using Json = nlohmann::json;

// A command's answer: a JSON success value, or the error text that rejects the call.
using Result = std::expected<Json, std::string>;

// One call from the page. `args` is empty when the page sent raw bytes instead of an object.
struct Call {
  std::string name;
  std::optional<Json> args;
};

using WindowSize = std::array<uint32_t, 2>;

// What the shell lends the commands that need it (the application handle).
// Both functions may be called from a worker thread; the shell marshals them.
struct AppHandle {
  std::function<std::expected<WindowSize, std::string>()> window_size;
  std::function<std::expected<void, std::string>(const std::string& uri)> open_uri;
  // Keeps the screen awake (true) or lets it sleep again (false).
  std::function<void(bool awake)> keep_screen_awake;
  // Asks where to save `text` (a save dialog) and writes it there; nothing
  // when the person cancels. Called from a worker thread only.
  std::function<std::expected<std::optional<std::string>, std::string>(
      const std::string& title, const std::string& suggested_name, const std::string& text)>
      save_text_as;
  // Asks which file to open (an open dialog); nothing when the person
  // cancels. Called from a worker thread only.
  std::function<std::expected<std::optional<std::string>, std::string>(const std::string& title)> choose_file_to_open;
  // The routine's state for the desktop's media controls; answers an error
  // text, empty when taken. Main thread.
  std::function<std::string(const Json& state)> media_state;
  // The music players on the session bus (bridge/player_commands.hpp): the
  // answer to one request. Called from a worker thread; waits a few seconds at most.
  std::function<std::expected<Json, std::string>(const PlayerRequest& request)> players;
  // The page's listeners for the desktop's events are in place (after its
  // first drawing): what waited for them goes out. Main thread.
  std::function<void()> page_ready;
};

// Work that must not run on the main thread; the shell runs it on a worker and
// answers the call with its result on the main thread.
struct Deferred {
  std::function<Result()> run;
};

using Outcome = std::variant<Result, Deferred>;

// Runs the application command or plug-in call named in `call`.
// Unknown commands are rejected with "Command <name> not found"; plug-in calls
// that the access rules do not grant with "Command <name> not allowed by ACL".
Outcome dispatch(const Call& call, const AppHandle& app);

// Ends every long command still running (a sign-in waiting for the browser)
// and writes at once what waits to be written; each answers its call soon
// after. For the application's shutdown.
void cancel_long_commands();

// The JSON text that carries an answer back to the page.
std::string encode_answer(const Result& result);

}  // namespace corvane::bridge
