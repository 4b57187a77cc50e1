/*
 * Carries a routine's text between the page and a file on disk. The dispatcher picks export or
 * open by command name, and each returns a Deferred closure with its own copies of the call and
 * app handle, so arguments are checked and dialogs shown when that closure runs. Opening ends in
 * read_routine_file, which applies the same checks whether the path came from the page or from the
 * dialog.
 */
#include "bridge/routine_file_commands.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "bridge/arguments.hpp"
#include "i18n/language.hpp"
#include "support/os_error.hpp"
#include "support/unique_fd.hpp"
#include "support/utf8.hpp"

namespace corvane::bridge {

namespace {

constexpr std::string_view kExport = "export_routine";
constexpr std::string_view kOpen = "open_routine_file";

std::unexpected<std::string> os_failure() { return std::unexpected(last_os_error_text()); }

Outcome export_routine(const Call& call, const AppHandle& app) {
  return Deferred{[call, app]() -> Result {
    auto text = string_argument(call, "text");
    if (!text) return std::unexpected(text.error());
    auto name = string_argument(call, "name");
    if (!name) return std::unexpected(name.error());
    // The same inclusive limit as reading: 1048576 bytes pass in both directions, 1048577 are
    // refused in both.
    if (text->size() > kMaxRoutineFileBytes)
      return std::unexpected(std::string(i18n::tr("la rutina ocupa más de 1 MiB")));
    if (!app.save_text_as) return std::unexpected(std::string("no save dialog here"));
    auto saved = app.save_text_as(i18n::tr("Exportar rutina"), *name + ".corvane", *text);
    if (!saved) return std::unexpected(saved.error());
    // The outer layer of `saved` is failure, handled above; the inner one is empty on cancel,
    // which the page gets as null.
    return *saved ? Json(**saved) : Json(nullptr);
  }};
}

Outcome open_routine_file(const Call& call, const AppHandle& app) {
  return Deferred{[call, app]() -> Result {
    std::string path;
    // The dialog is for a missing key alone: a path that is present but rejected ends in an error.
    if (call.args && call.args->contains("path")) {
      auto given = string_argument(call, "path");
      if (!given) return std::unexpected(given.error());
      path = std::move(*given);
    } else {
      if (!app.choose_file_to_open) return std::unexpected(std::string("no open dialog here"));
      auto chosen = app.choose_file_to_open(i18n::tr("Importar rutina"));
      if (!chosen) return std::unexpected(chosen.error());
      if (!*chosen) return Json(nullptr);
      path = std::move(**chosen);
    }
    auto text = read_routine_file(path);
    if (!text) return std::unexpected(text.error());
    return Json{{"path", path}, {"text", std::move(*text)}};
  }};
}

}  // namespace

std::expected<std::string, std::string> read_routine_file(const std::string& path) {
  // c_str() would end at an embedded NUL and name another file. The empty test must stay first,
  // since front() needs a character.
  if (path.empty() || path.find('\0') != std::string::npos || path.front() != '/') {
    return std::unexpected(std::string(i18n::tr("no es la ruta completa de un archivo")));
  }
  // Without O_NONBLOCK a FIFO named here would hold the worker until a writer came.
  const support::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!fd) return os_failure();
  struct stat info{};
  // Asks the open descriptor, not the path, so the file measured is the file read even if the path
  // is replaced meanwhile.
  if (::fstat(fd.get(), &info) != 0) return os_failure();
  if (!S_ISREG(info.st_mode)) return std::unexpected(std::string(i18n::tr("no es un archivo normal")));
  const auto too_large = [] { return std::unexpected(std::string(i18n::tr("ocupa más de 1 MiB"))); };
  if (info.st_size < 0 || static_cast<std::size_t>(info.st_size) > kMaxRoutineFileBytes) return too_large();

  // One byte past the limit tells a file that grew since it was measured.
  std::string text(kMaxRoutineFileBytes + 1, '\0');
  std::size_t filled = 0;
  // read() may return less than asked, so it repeats until end of file or until the extra byte is
  // filled.
  while (filled < text.size()) {
    const ssize_t got = ::read(fd.get(), text.data() + filled, text.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return os_failure();
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  if (filled > kMaxRoutineFileBytes) return too_large();
  text.resize(filled);
  if (!is_valid_utf8(text)) return std::unexpected(std::string(i18n::tr("no es texto UTF-8")));
  return text;
}

bool is_routine_file_command(std::string_view name) { return name == kExport || name == kOpen; }

// Any name but the export one is taken as open, so callers check is_routine_file_command first.
Outcome routine_file_command(const Call& call, const AppHandle& app) {
  if (call.name == kExport) return export_routine(call, app);
  return open_routine_file(call, app);
}

}  // namespace corvane::bridge
