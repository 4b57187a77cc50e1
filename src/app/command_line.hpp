#pragma once
// The command line: `corvane [--action=NAME]… [FILE]…`, `--help`, `--version`.
#include <expected>
#include <span>
#include <string>

#include "shell/instance.hpp"

namespace corvane::app {

struct CommandLine {
  bool help = false;
  bool version = false;
  shell::LaunchRequest launch;  // actions in the order given, then the files
};

// Why a command line is refused: an option nobody knows, an action nobody
// knows, or --action without its name.
struct CommandLineError {
  enum class Kind { UnknownOption, UnknownAction, MissingAction } kind;
  std::string argument;
};

// Reads the arguments after the program's name. "--" ends the options: what
// follows is a file even when it starts with "-"; so is a lone "-".
std::expected<CommandLine, CommandLineError> parse_command_line(std::span<const char* const> arguments);

// The one line that says why, in the language shown (after i18n::install).
std::string explain(const CommandLineError& error);

// What --help prints, in the language shown.
std::string help_text();

}  // namespace corvane::app
