#pragma once
#include <expected>
#include <string>

namespace corvane::shell {

// Opens `uri` with the user's default handler for its scheme (no shell, no command
// line). Safe to call from any thread: the request is made on the main thread.
std::expected<void, std::string> open_with_default_handler(const std::string& uri);

}  // namespace corvane::shell
