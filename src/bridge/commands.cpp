#include "bridge/commands.hpp"

#include <memory>

#include "bridge/arguments.hpp"
#include "bridge/kept_sign_in.hpp"
#include "bridge/opener_scope.hpp"
#include "bridge/player_commands.hpp"
#include "bridge/routine_file_commands.hpp"
#include "bridge/spotify_app.hpp"
#include "i18n/language.hpp"
#include "signin/cancel.hpp"
#include "signin/login.hpp"
#include "speech/speech.hpp"
#include "storage/damaged_file.hpp"
#include "storage/list_file.hpp"
#include "storage/routines_file.hpp"
#include "storage/training_log.hpp"
#include "storage/write_lanes.hpp"
#include "support/base64url.hpp"
#include "support/secret_string.hpp"

namespace corvane::bridge {

// The commands, each decoding its own arguments (arguments.hpp) and answering
// its Result, or a Deferred for work that must not hold the main thread.
namespace {

Result greet(const Call& call) {
  auto name = string_argument(call, "name");
  if (!name) return std::unexpected(name.error());
  return Json("Hola, " + *name + "! Sos un reberendo pelotudo!");
}

// Work on a kept file in its turn on the file's lane (storage/write_lanes.hpp):
// the turn is taken here, in arrival order, so the work runs after everything
// asked of that file before, whatever order the workers start in.
Deferred in_turn(std::string_view file, std::function<Result()> work) {
  return Deferred{[turn = storage::write_lane(file).take(), work = std::move(work)]() -> Result {
    turn->wait();
    auto outcome = work();
    turn->done();
    return outcome;
  }};
}

// The list file's commands run on workers, each in its turn: a write syncs the
// file and its folder, which must not hold the window's thread, and a read sees
// every change asked for before it and none asked for after it.
Outcome read_list(const Call& call) {
  auto name_file = string_argument(call, "nameFile");
  if (!name_file) return Result(std::unexpected(name_file.error()));
  if (!storage::is_bare_file_name(*name_file)) return Result(std::unexpected(storage::kInvalidFileName));
  return in_turn(*name_file, [name = *name_file]() -> Result {
    auto text = storage::read_file_list(name);
    if (!text) return std::unexpected(text.error());
    return Json(std::move(*text));
  });
}

Outcome create_list(const Call& call) {
  auto text = string_argument(call, "text");
  if (!text) return Result(std::unexpected(text.error()));
  auto name_file = string_argument(call, "nameFile");
  if (!name_file) return Result(std::unexpected(name_file.error()));
  if (!storage::is_bare_file_name(*name_file)) return Result(std::unexpected(storage::kInvalidFileName));
  return in_turn(*name_file, [text = std::move(*text), name = *name_file]() -> Result {
    if (auto written = storage::create_file_list(text, name); !written) return std::unexpected(written.error());
    return Json(nullptr);
  });
}

// The training routines' file: read whole, replaced whole.
Result read_routines_text() {
  auto text = storage::read_routines();
  if (!text) return std::unexpected(text.error());
  return Json(std::move(*text));
}

// The text is checked and handed to the file's one writer here, in arrival
// order; the write (synced to disk) happens on a worker, once for a burst.
Outcome save_routines_text(const Call& call) {
  auto text = string_argument(call, "text");
  if (!text) return Result(std::unexpected(text.error()));
  if (auto checked = storage::check_routines_text(*text); !checked) return Result(std::unexpected(checked.error()));
  return Deferred{[job = storage::routines_writer().submit(std::move(*text))]() -> Result {
    if (auto saved = job(); !saved) return std::unexpected(saved.error());
    return Json(nullptr);
  }};
}

// A kept file the page found damaged goes aside whole (never overwritten);
// answers where the copy is. Only the files named here, never a path.
Outcome set_aside_damaged_file(const Call& call) {
  auto file = string_argument(call, "file");
  if (!file) return Result(std::unexpected(file.error()));
  auto aside = [name = *file]() -> Result {
    auto path = storage::set_aside_damaged(name);
    if (!path) return std::unexpected(path.error());
    return Json(path->string());
  };
  if (!storage::goes_aside_when_damaged(*file)) return Result(std::unexpected("not a kept file: " + *file));
  return in_turn(*file, aside);
}
// The spoken coach's phrases: {phrases: [text...], voice, rate} answers one
// WAV file per phrase, base64url, in the same order. Synthesis takes a
// fraction of each phrase's length, on a worker; the engine does one at a time.
constexpr size_t kMaxPhrases = 400;
constexpr size_t kMaxPhraseBytes = 1000;

Outcome speak_phrases(const Call& call) {
  return Deferred{[call]() -> Result {
    auto voice = string_argument(call, "voice");
    if (!voice) return std::unexpected(voice.error());
    const Json& args = *call.args;
    const auto phrases = args.find("phrases");
    if (phrases == args.end() || !phrases->is_array() || phrases->size() > kMaxPhrases) {
      return std::unexpected("invalid args `phrases` for command `speak_phrases`: expected a list of at most " +
                             std::to_string(kMaxPhrases) + " texts");
    }
    const auto rate = args.find("rate");
    if (rate == args.end() || !rate->is_number_integer()) {
      return std::unexpected(std::string("invalid args `rate` for command `speak_phrases`: expected an integer"));
    }
    Json answer = Json::array();
    for (const Json& phrase : *phrases) {
      if (!phrase.is_string() || phrase.get_ref<const std::string&>().size() > kMaxPhraseBytes) {
        return std::unexpected(std::string("invalid args `phrases` for command `speak_phrases`: not a short text"));
      }
      auto pcm = speech::synthesize(phrase.get_ref<const std::string&>(), *voice, rate->get<int>());
      if (!pcm) return std::unexpected(pcm.error());
      const std::string wav = speech::wav_bytes(*pcm);
      answer.push_back(base64url_encode(std::span(reinterpret_cast<const unsigned char*>(wav.data()), wav.size())));
    }
    return answer;
  }};
}

// Which Spanish voices the installed speech data has (the engine reads its
// data on first use, so on a worker).
Outcome speech_voices() {
  return Deferred{[]() -> Result {
    auto voices = speech::available_voices({"es", "es-419"});
    if (!voices) return std::unexpected(voices.error());
    return Json(*voices);
  }};
}

Result keep_screen_awake(const Call& call, const AppHandle& app) {
  auto awake = bool_argument(call, "awake");
  if (!awake) return std::unexpected(awake.error());
  if (app.keep_screen_awake) app.keep_screen_awake(*awake);
  return Json(nullptr);
}

Outcome append_training_log(const Call& call) {
  // Synced to disk, so off the main thread; one append at a time, in the
  // order the calls came.
  return in_turn(storage::kTrainingLogName, [call]() -> Result {
    auto record = string_argument(call, "record");
    if (!record) return std::unexpected(record.error());
    if (auto appended = storage::append_training_record(*record); !appended) return std::unexpected(appended.error());
    return Json(nullptr);
  });
}

Result read_training_log() {
  auto text = storage::read_training_log();
  if (!text) return std::unexpected(text.error());
  return Json(std::move(*text));
}

Outcome export_training_log(const Call& call, const AppHandle& app) {
  return Deferred{[call, app]() -> Result {
    auto csv = string_argument(call, "csv");
    if (!csv) return std::unexpected(csv.error());
    if (!app.save_text_as) return std::unexpected(std::string("no save dialog here"));
    auto saved = app.save_text_as(i18n::tr("Exportar registro"), i18n::tr("corvane-registro.csv"), *csv);
    if (!saved) return std::unexpected(saved.error());
    return *saved ? Json(**saved) : Json(nullptr);
  }};
}

Result window_size(const AppHandle& app) {
  auto size = app.window_size();
  if (!size) return std::unexpected(size.error());
  return Json::array({(*size)[0], (*size)[1]});
}

Outcome login(const Call& call, const AppHandle& app) {
  // Registered here, on the main thread, so that a cancel the page sends right
  // after this call already finds the attempt.
  auto attempt = std::make_shared<signin::ActiveAttempt>();
  // A sign-in decides what is kept unless a newer sign-in or sign-out does.
  const auto ticket = kept_sign_in().begin_decision();
  // The arguments are decoded on the worker too, so the handler returns at once.
  return Deferred{[call, app, attempt, ticket]() -> Result {
    auto client_id = string_argument(call, "clientId");
    if (!client_id) return std::unexpected(client_id.error());
    auto token =
        signin::login_spotify(*client_id, signin::Hooks{.open_url = app.open_uri, .cancel = attempt->signal()});
    if (!token) return std::unexpected(token.error());
    // The token result holds the refresh token until it is kept: wiped when it goes.
    const support::SecretString answer(std::move(*token));
    auto result = kept_sign_in().keep(ticket, *client_id, answer.value(), attempt->signal().get());
    if (!result) return std::unexpected(result.error());
    return Json(std::move(*result));
  }};
}

Result open_url(const Call& call, const AppHandle& app) {
  auto url = string_argument(call, "url");
  if (!url) return std::unexpected(url.error());
  if (!opener_may_open(*url)) return std::unexpected("Not allowed to open url " + *url);
  if (auto opened = app.open_uri(*url); !opened) return std::unexpected(opened.error());
  return Json(nullptr);
}

Outcome plugin_call(const Call& call, const AppHandle& app) {
  // The page's only plug-in is the opener; its URL scope is checked before anything opens.
  if (call.name == "plugin:opener|open_url") return open_url(call, app);
  return Result(std::unexpected("Command " + call.name + " not allowed by ACL"));
}

// The routine's state for the desktop's media controls (the shell's player).
Result set_media_state(const Call& call, const AppHandle& app) {
  auto state = object_argument(call, "state");
  if (!state) return std::unexpected(state.error());
  if (app.media_state) {
    const std::string refused = app.media_state(**state);
    if (!refused.empty()) return std::unexpected(refused);
  }
  return Json(nullptr);
}

// The page is ready for the desktop's events (actions, files to open, the
// shortcuts' state).
Result desktop_ready(const AppHandle& app) {
  if (app.page_ready) app.page_ready();
  return Json(nullptr);
}

Outcome dispatch_unguarded(const Call& call, const AppHandle& app) {
  const std::string& name = call.name;
  // "plugin:<plug-in>|<command>" is a plug-in call; without the "|" it is no call of
  // any plug-in, just a name the table does not know.
  if (name.starts_with("plugin:") && name.find('|') != std::string::npos) return plugin_call(call, app);
  if (name == "greet") return greet(call);
  if (name == "temporizador") return Result(Json("El temporizador se ha iniciado"));
  if (name == "login_spotify") return login(call, app);
  if (name == "refresh_spotify") return refresh_spotify(call);
  if (name == "forget_spotify") return forget_spotify(call);
  if (name == "cancel_login_spotify") {
    // Ends every waiting sign-in at once (the browser, the token request, the
    // keyring); each one frees the port and answers "Sign-in cancelled".
    signin::cancel_active_attempts(signin::CancelReach::SignIns);
    return Result(Json(nullptr));
  }
  if (name == "read_file_list") return read_list(call);
  if (name == "append_training_log") return append_training_log(call);
  if (name == "read_training_log") return read_training_log();
  if (name == "export_training_log") return export_training_log(call, app);
  if (name == "get_window_size") return window_size(app);
  if (name == "create_file_list") return create_list(call);
  if (name == "read_routines") return read_routines_text();
  if (name == "save_routines") return save_routines_text(call);
  if (name == "set_aside_damaged_file") return set_aside_damaged_file(call);
  if (name == "keep_screen_awake") return keep_screen_awake(call, app);
  if (name == "set_media_state") return set_media_state(call, app);
  if (name == "desktop_ready") return desktop_ready(app);
  if (name == "speak_phrases") return speak_phrases(call);
  if (name == "speech_voices") return speech_voices();
  if (is_player_command(name)) return player_command(call, app);
  if (is_routine_file_command(name)) return routine_file_command(call, app);
  if (is_spotify_app_command(name)) return spotify_app_command(call);
  return Result(std::unexpected("Command " + name + " not found"));
}

Result internal_error(const std::exception& error) {
  return std::unexpected(std::string("internal error: ") + error.what());
}

}  // namespace

Outcome dispatch(const Call& call, const AppHandle& app) {
  // A command that throws (out of memory, a library's surprise) fails its own call
  // and nothing else: the answer goes back to the page, the process goes on.
  try {
    Outcome outcome = dispatch_unguarded(call, app);
    if (auto* deferred = std::get_if<Deferred>(&outcome)) {
      deferred->run = [run = std::move(deferred->run)]() -> Result {
        try {
          return run();
        } catch (const std::exception& error) {
          return internal_error(error);
        }
      };
    }
    return outcome;
  } catch (const std::exception& error) {
    return Result(internal_error(error));
  }
}

void cancel_long_commands() {
  signin::cancel_active_attempts(signin::CancelReach::All);
  // The window is closing: routines waiting for a burst to end are written now.
  storage::routines_writer().write_pending_now();
}

std::string encode_answer(const Result& result) {
  Json envelope = result ? Json{{"ok", true}, {"value", *result}} : Json{{"ok", false}, {"error", result.error()}};
  // Text that is not UTF-8 never reaches an answer whole; replace it rather than fail.
  return envelope.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace corvane::bridge
