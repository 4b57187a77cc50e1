#pragma once
#include <chrono>
#include <cstddef>
#include <expected>
#include <string>

#include "storage/coalescing_writer.hpp"

namespace corvane::storage {

// The training routines (the board as it was left, and the named routines) are
// kept as one JSON text in their own file beside the list file, so the list
// file and its format stay as they are.
inline constexpr const char* kRoutinesFileName = "routines.json";
inline constexpr size_t kMaxRoutinesSize = 1 << 20;

// The page saves the whole text on every change of the board; a burst of them
// (typing a duration) is written once, this long after the last change, and
// no change waits longer than the second figure.
inline constexpr std::chrono::milliseconds kRoutinesQuiet{300};
inline constexpr std::chrono::milliseconds kRoutinesLongest{2000};

// The stored text; "" when nothing was stored yet (no file is created).
// Fails with "stream did not contain valid UTF-8" for a file that is not UTF-8,
// or the operating system's error text.
std::expected<std::string, std::string> read_routines();

// Whether the page may store `text`: refuses a text that is not a JSON object
// ("routines must be a JSON object") or larger than 1 MiB ("routines text
// larger than 1048576 bytes"), so a broken write from the page can never
// replace good routines with something unreadable.
std::expected<void, std::string> check_routines_text(const std::string& text);

// Checks the text, then replaces the stored text with it at once, atomically
// (as the list file is written); a refused text leaves the old one.
std::expected<void, std::string> save_routines(const std::string& text);

// The one writer of the routines file for the whole process: every save from
// the page goes through it (texts already checked).
CoalescingWriter& routines_writer();

}  // namespace corvane::storage
