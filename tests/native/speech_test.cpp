// The spoken coach's voice: eSpeak NG synthesising in memory, and the bridge
// command that hands the page one WAV file per phrase.
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>
#include <thread>

#include "bridge/commands.hpp"
#include "speech/speech.hpp"

namespace {

using corvane::bridge::Call;
using corvane::bridge::Deferred;
using corvane::bridge::Json;
using corvane::bridge::Result;

// The process's LC_CTYPE before the engine started: the person's, as the
// desktop's settings left it (here the test binary's own; nothing sets one).
std::string g_persons_ctype;

// The engine starts before any test, as the application starts it before any
// thread: its start-up sets the process's locale.
class SpeechEngine : public ::testing::Environment {
 public:
  void SetUp() override {
    const char* ctype = std::setlocale(LC_CTYPE, nullptr);
    g_persons_ctype = ctype != nullptr ? ctype : "";
    corvane::speech::start_engine();
  }
};
[[maybe_unused]] ::testing::Environment* const kEngine = ::testing::AddGlobalTestEnvironment(new SpeechEngine);

// The Spanish voice data may be missing on a machine without espeak-ng-data.
bool has_voice(const std::string& voice) {
  auto voices = corvane::speech::available_voices({voice});
  return voices && voices->size() == 1;
}

Result run_deferred(Json args) {
  auto outcome = corvane::bridge::dispatch(Call{"speak_phrases", std::move(args)}, {});
  if (auto* result = std::get_if<Result>(&outcome)) return *result;
  return std::get<Deferred>(outcome).run();
}

TEST(Speech, SynthesisesASpanishPhraseToSound) {
  for (const std::string voice : {"es", "es-419"}) {
    if (!has_voice(voice)) GTEST_SKIP() << "eSpeak NG voice " << voice << " not installed (espeak-ng-data)";
    auto pcm = corvane::speech::synthesize("Plancha, treinta segundos", voice, 175);
    ASSERT_TRUE(pcm) << pcm.error();
    ASSERT_GT(pcm->rate, 8000);
    const double seconds = static_cast<double>(pcm->samples.size()) / pcm->rate;
    EXPECT_GT(seconds, 0.8) << voice;
    EXPECT_LT(seconds, 4.0) << voice;
    int peak = 0;
    for (int16_t s : pcm->samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
    EXPECT_GT(peak, 1000) << voice << ": not silence";
    // A faster rate says the same in less time.
    auto fast = corvane::speech::synthesize("Plancha, treinta segundos", voice, 300);
    ASSERT_TRUE(fast);
    EXPECT_LT(fast->samples.size(), pcm->samples.size() * 3 / 4) << voice;
  }
}

TEST(Speech, ThePersonsCharacterLocaleStaysTheProcesss) {
  if (!has_voice("es")) GTEST_SKIP() << "eSpeak NG voice es not installed (espeak-ng-data)";
  // The first phrases, on a worker as the bridge runs them; the engine reads
  // characters in a locale of that thread's own meanwhile.
  std::string said;
  std::thread worker([&said] {
    for (const char* phrase : {"Ñandú, treinta segundos", "ÁRBOL, Ciclo dos de tres"}) {
      auto pcm = corvane::speech::synthesize(phrase, "es", 175);
      said += pcm ? "said; " : pcm.error() + "; ";
    }
  });
  worker.join();
  EXPECT_EQ(said, "said; said; ");
  const char* ctype = std::setlocale(LC_CTYPE, nullptr);
  EXPECT_EQ(ctype != nullptr ? std::string(ctype) : "", g_persons_ctype);
  EXPECT_NE(g_persons_ctype, "C.UTF-8") << "the test needs the person's locale to differ from the engine's";
}

TEST(Speech, TakesTurnsAcrossThreads) {
  if (!has_voice("es")) GTEST_SKIP() << "eSpeak NG voice es not installed (espeak-ng-data)";
  auto alone = corvane::speech::synthesize("Ciclo dos de tres", "es", 175);
  ASSERT_TRUE(alone);
  std::vector<size_t> sizes(4);
  std::vector<std::thread> threads;
  threads.reserve(sizes.size());
  for (size_t& size : sizes) {
    threads.emplace_back([&size] {
      auto pcm = corvane::speech::synthesize("Ciclo dos de tres", "es", 175);
      size = pcm ? pcm->samples.size() : 0;
    });
  }
  for (auto& t : threads) t.join();
  // The length varies by up to ~1 % from one call to the next (the first in a
  // process is a little longer); a mixed or cut synthesis would be far off.
  for (size_t size : sizes) {
    EXPECT_NEAR(static_cast<double>(size), static_cast<double>(alone->samples.size()),
                static_cast<double>(alone->samples.size()) * 0.05)
        << "each synthesis whole, none mixed";
  }
}

TEST(Speech, WavHeaderDescribesTheSamples) {
  const corvane::speech::Pcm pcm{.samples = {0, 1000, -1000}, .rate = 22050};
  const std::string wav = corvane::speech::wav_bytes(pcm);
  ASSERT_EQ(wav.size(), 44U + 6U);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(wav.substr(36, 4), "data");
  uint32_t rate = 0;
  std::memcpy(&rate, wav.data() + 24, 4);
  EXPECT_EQ(rate, 22050U);
  int16_t second = 0;
  std::memcpy(&second, wav.data() + 46, 2);
  EXPECT_EQ(second, 1000);
}

TEST(Speech, CommandAnswersOneWavPerPhrase) {
  if (!has_voice("es")) GTEST_SKIP() << "eSpeak NG voice es not installed (espeak-ng-data)";
  auto answer = run_deferred({{"phrases", {"Plancha, treinta segundos", "Mitad"}}, {"voice", "es"}, {"rate", 175}});
  ASSERT_TRUE(answer) << answer.error();
  ASSERT_TRUE(answer->is_array());
  ASSERT_EQ(answer->size(), 2U);
  for (const Json& wav : *answer) EXPECT_TRUE(wav.get<std::string>().starts_with("UklGR")) << "base64 of RIFF";
}

TEST(Speech, CommandRefusesWhatItCannotSay) {
  const struct {
    Json args;
    const char* error;
  } cases[] = {
      {{{"phrases", {"Mitad"}}, {"rate", 175}}, "missing required key voice"},
      {{{"phrases", "Mitad"}, {"voice", "es"}, {"rate", 175}}, "expected a list"},
      {{{"phrases", {"Mitad", 3}}, {"voice", "es"}, {"rate", 175}}, "not a short text"},
      {{{"phrases", {std::string(2000, 'a')}}, {"voice", "es"}, {"rate", 175}}, "not a short text"},
      {{{"phrases", {"Mitad"}}, {"voice", "es"}, {"rate", "fast"}}, "expected an integer"},
      {{{"phrases", {"Mitad"}}, {"voice", "xx-nowhere"}, {"rate", 175}}, "no speech voice xx-nowhere"},
  };
  for (const auto& c : cases) {
    auto answer = run_deferred(c.args);
    ASSERT_FALSE(answer) << c.args.dump();
    EXPECT_NE(answer.error().find(c.error), std::string::npos) << answer.error();
  }
}

}  // namespace
