#include "speech/speech.hpp"

#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <clocale>  // with glibc also POSIX's newlocale, uselocale and locale_t
#include <mutex>
#include <string>

namespace corvane::speech {

namespace {

// The engine's one state: started once, before other threads run, then kept;
// every call holds the lock for all of its work, the engine's callbacks included.
struct Engine {
  std::mutex lock;
  bool started = false;
  int rate = 0;  // samples per second, once started
  std::string error = "the speech engine was not started";
};

Engine& engine() {
  static Engine instance;
  return instance;
}

// The samples of the synthesis in progress (under the engine's lock).
int collect(short* wav, int count, espeak_EVENT* events) {
  auto* out = static_cast<std::vector<int16_t>*>(events != nullptr ? events->user_data : nullptr);
  if (wav != nullptr && count > 0 && out != nullptr) out->insert(out->end(), wav, wav + count);
  return 0;
}

// The engine's error text when it did not start.
std::expected<void, std::string> ready(const Engine& e) {
  if (e.rate <= 0) return std::unexpected(e.error);
  return {};
}

// While it lives, the calling thread reads characters as the engine set the
// process up to (C.UTF-8, for its wide-character classes), through a locale
// of the thread's own: the process's locale is not touched.
class EngineLocale {
 public:
  EngineLocale() {
    static const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    if (utf8 != static_cast<locale_t>(nullptr)) previous_ = ::uselocale(utf8);
  }
  ~EngineLocale() {
    if (previous_ != static_cast<locale_t>(nullptr)) ::uselocale(previous_);
  }
  EngineLocale(const EngineLocale&) = delete;
  EngineLocale& operator=(const EngineLocale&) = delete;

 private:
  locale_t previous_ = static_cast<locale_t>(nullptr);
};

void put_u32(std::string& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xffU));
}

void put_u16(std::string& out, uint16_t value) {
  out.push_back(static_cast<char>(value & 0xffU));
  out.push_back(static_cast<char>((value >> 8) & 0xffU));
}

}  // namespace

void start_engine() {
  Engine& e = engine();
  const std::lock_guard guard(e.lock);
  if (e.started) return;
  e.started = true;
  // Its start-up replaces the process's LC_CTYPE with C.UTF-8 whatever it
  // was; no other thread runs yet, so putting it back here is safe.
  // NOLINTNEXTLINE(concurrency-mt-unsafe): called before any other thread starts
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  const std::string persons = current != nullptr ? current : "C";
  // Synchronous: the samples come back through the callback before
  // espeak_Synth returns; the engine never opens a sound device itself.
  const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
  std::setlocale(LC_CTYPE, persons.c_str());  // NOLINT(concurrency-mt-unsafe): as above
  if (rate <= 0) {
    e.error = "the speech engine could not start (is espeak-ng-data installed?)";
  } else {
    e.rate = rate;
    espeak_SetSynthCallback(collect);
  }
}

std::expected<Pcm, std::string> synthesize(std::string_view text, std::string_view voice, int rate) {
  if (text.empty()) return std::unexpected(std::string("nothing to say"));
  Engine& e = engine();
  const std::lock_guard guard(e.lock);
  if (auto started = ready(e); !started) return std::unexpected(started.error());
  const EngineLocale characters;
  const std::string name(voice);
  if (espeak_SetVoiceByName(name.c_str()) != EE_OK) return std::unexpected("no speech voice " + name);
  espeak_SetParameter(espeakRATE, std::clamp(rate, kMinRate, kMaxRate), 0);
  Pcm pcm{.samples = {}, .rate = e.rate};
  const std::string input(text);
  const espeak_ERROR said =
      espeak_Synth(input.c_str(), input.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, &pcm.samples);
  if (said != EE_OK) return std::unexpected(std::string("the speech engine refused the text"));
  espeak_Synchronize();
  if (pcm.samples.empty()) return std::unexpected(std::string("the speech engine gave no sound"));
  return pcm;
}

std::expected<std::vector<std::string>, std::string> available_voices(const std::vector<std::string>& wanted) {
  Engine& e = engine();
  const std::lock_guard guard(e.lock);
  if (auto started = ready(e); !started) return std::unexpected(started.error());
  const EngineLocale characters;
  std::vector<std::string> found;
  for (const std::string& name : wanted) {
    if (espeak_SetVoiceByName(name.c_str()) == EE_OK) found.push_back(name);
  }
  return found;
}

std::string wav_bytes(const Pcm& pcm) {
  const auto data_size = static_cast<uint32_t>(pcm.samples.size() * sizeof(int16_t));
  const auto rate = static_cast<uint32_t>(pcm.rate);
  std::string out;
  out.reserve(44 + data_size);
  out += "RIFF";
  put_u32(out, 36 + data_size);
  out += "WAVEfmt ";
  put_u32(out, 16);
  put_u16(out, 1);  // PCM
  put_u16(out, 1);  // mono
  put_u32(out, rate);
  put_u32(out, rate * 2);  // bytes per second
  put_u16(out, 2);         // bytes per frame
  put_u16(out, 16);        // bits per sample
  out += "data";
  put_u32(out, data_size);
  for (int16_t sample : pcm.samples) put_u16(out, static_cast<uint16_t>(sample));
  return out;
}

}  // namespace corvane::speech
