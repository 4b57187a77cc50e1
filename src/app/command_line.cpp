/*
 * Turns the program's arguments into a CommandLine, or into the first error met, and composes the
 * texts shown on the terminal. parse_command_line prints and translates nothing: it returns the
 * kind of error with the offending word, and explain later sets that word into a sentence. It can
 * therefore run before the language is known, whereas explain and help_text go through i18n::tr
 * and need the catalogue installed first.
 */
#include "app/command_line.hpp"

#include <string_view>

#include "i18n/language.hpp"
#include "shell/desktop_actions.hpp"

namespace corvane::app {

namespace {

// Its length also locates the name in the joined form: "--action=playpause" is cut after 8 + 1
// characters.
constexpr std::string_view kActionOption = "--action";

// Replaces the first "{}" in `pattern` with `value`.
std::string fill(const char* pattern, const std::string& value) {
  std::string text = pattern;
  // A pattern without "{}" comes back unchanged, and a "{}" inside the value stays as it is, since
  // only one replacement is made.
  if (const auto at = text.find("{}"); at != std::string::npos) text.replace(at, 2, value);
  return text;
}

}  // namespace

std::expected<CommandLine, CommandLineError> parse_command_line(std::span<const char* const> arguments) {
  using Kind = CommandLineError::Kind;
  CommandLine line;
  bool options_ended = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    // A null pointer is read as an empty argument, which does not start with "-" and so is added
    // to the files.
    const std::string_view argument = arguments[i] != nullptr ? arguments[i] : "";
    if (options_ended || argument == "-" || !argument.starts_with('-')) {
      line.launch.files.emplace_back(argument);
      continue;
    }
    if (argument == "--") {
      options_ended = true;
    } else if (argument == "--help" || argument == "-h") {
      // Reading goes on after --help and --version, so a wrong option later in the line still
      // refuses the whole of it.
      line.help = true;
    } else if (argument == "--version") {
      line.version = true;
    } else if (argument == kActionOption || argument.starts_with("--action=")) {
      std::string_view name;
      if (argument == kActionOption) {
        if (i + 1 >= arguments.size() || arguments[i + 1] == nullptr)
          return std::unexpected(CommandLineError{Kind::MissingAction, std::string(argument)});
        // The next argument is taken as the name whatever it looks like, and the increment keeps
        // the loop from reading it again as a file or option.
        name = arguments[++i];
      } else {
        name = argument.substr(kActionOption.size() + 1);
      }
      // Catches "--action=" with nothing after it, as well as an empty separate argument.
      if (name.empty()) return std::unexpected(CommandLineError{Kind::MissingAction, std::string(argument)});
      if (shell::find_desktop_action(name) == nullptr)
        return std::unexpected(CommandLineError{Kind::UnknownAction, std::string(name)});
      line.launch.actions.emplace_back(name);
    } else {
      return std::unexpected(CommandLineError{Kind::UnknownOption, std::string(argument)});
    }
  }
  return line;
}

std::string explain(const CommandLineError& error) {
  switch (error.kind) {
    case CommandLineError::Kind::UnknownOption:
      return fill(i18n::tr("corvane: opción desconocida «{}» (corvane --help muestra las que hay)"), error.argument);
    case CommandLineError::Kind::UnknownAction:
      return fill(i18n::tr("corvane: acción desconocida «{}» (corvane --help muestra las que hay)"), error.argument);
    case CommandLineError::Kind::MissingAction:
      // Leaves the switch for the return below, which gives every path through the function a
      // result.
      break;
  }
  return fill(i18n::tr("corvane: a «{}» le falta el nombre de la acción, como en --action=playpause"), error.argument);
}

std::string help_text() {
  std::string text;
  text += i18n::tr("Uso: corvane [OPCIÓN…] [ARCHIVO…]");
  text += "\n\n";
  text += i18n::tr(
      "Entrenamiento por intervalos y pomodoro. Si Corvane ya está abierto, las acciones y los archivos de rutina "
      "van a esa ventana; si no, se abre y los atiende en cuanto está lista.");
  text += "\n\n";
  text += i18n::tr("Opciones:");
  text += "\n  --action=";
  text += i18n::tr("ACCIÓN");
  text += "   ";
  text += i18n::tr("hace la ACCIÓN en la ventana de Corvane");
  text += "\n  --help            ";
  text += i18n::tr("muestra esta ayuda");
  text += "\n  --version         ";
  text += i18n::tr("muestra la versión");
  text += "\n\n";
  text += i18n::tr("Acciones:");
  text += "\n";
  for (const shell::DesktopAction& action : shell::kDesktopActions) {
    std::string name = action.name;
    // Pads the name to a column of 12, so "playpause" gets three spaces; a longer name would be
    // cut to 12.
    name.resize(12, ' ');
    text += "  " + name + shell::describe(action) + "\n";
  }
  return text;
}

}  // namespace corvane::app
