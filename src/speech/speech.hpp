#pragma once
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::speech {

// Mono 16-bit samples at `rate` per second.
struct Pcm {
  std::vector<int16_t> samples;
  int rate = 0;
};

// The speaking rates the engine accepts, in words per minute.
inline constexpr int kMinRate = 80;
inline constexpr int kMaxRate = 450;

// Starts the engine, for the whole process; later calls do nothing. eSpeak
// NG's start-up sets the process's LC_CTYPE to C.UTF-8 (setlocale), which is
// not safe while another thread may read the locale (GTK's, WebKit's, a
// worker's): call this before any other thread starts. The LC_CTYPE the
// process had is put back before this returns. Without it, synthesize and
// available_voices answer "the speech engine was not started".
void start_engine();

// Synthesises `text` (UTF-8) in memory with eSpeak NG's voice `voice` (a
// language name such as "es" or "es-419") at `rate` words per minute. The
// engine keeps one state for the process and is not thread-safe: calls from
// any thread take turns. Blocks for as long as the synthesis takes (about a
// tenth of the phrase's length), so never on the window's thread.
std::expected<Pcm, std::string> synthesize(std::string_view text, std::string_view voice, int rate);

// Which of `wanted` the installed voice data has.
std::expected<std::vector<std::string>, std::string> available_voices(const std::vector<std::string>& wanted);

// A RIFF WAVE file of `pcm`, as the page's audio decoder reads it.
std::string wav_bytes(const Pcm& pcm);

}  // namespace corvane::speech
