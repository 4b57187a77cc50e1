#pragma once
#include <cstddef>
#include <expected>
#include <string>

namespace corvane::storage {

// The training routines (the board as it was left, and the named routines) are
// kept as one JSON text in their own file beside the list file, so the list
// file and its format stay as they are.
inline constexpr const char* kRoutinesFileName = "routines.json";
inline constexpr size_t kMaxRoutinesSize = 1 << 20;

// The stored text; "" when nothing was stored yet (no file is created).
// Fails with "stream did not contain valid UTF-8" for a file that is not UTF-8,
// or the operating system's error text.
std::expected<std::string, std::string> read_routines();

// Replaces the stored text atomically (as the list file is written). Refuses,
// leaving the old text, a text that is not a JSON object ("routines must be a
// JSON object") or larger than 1 MiB ("routines text larger than 1048576 bytes").
std::expected<void, std::string> save_routines(const std::string& text);

}  // namespace corvane::storage
