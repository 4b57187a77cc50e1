// The command line: options, actions and files, and what a refused one says.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_line.hpp"

namespace corvane::app {
namespace {

using Kind = CommandLineError::Kind;

// Checks how the arguments become either a CommandLine, with its actions, files and flags, or a
// CommandLineError that explain puts into words. The lists hold no program name: the first element
// is already an argument. Taking a vector lets each test write its arguments as a braced list.
std::expected<CommandLine, CommandLineError> parse(std::vector<const char*> arguments) {
  return parse_command_line(arguments);
}

TEST(CommandLine, ActionsAndFilesInTheOrderGiven) {
  struct Case {
    std::vector<const char*> arguments;
    std::vector<std::string> actions;
    std::vector<std::string> files;
  };
  // Actions and files go into separate lists, so order is kept within each but not between them:
  // "a.corvane", "--action=reset", "b.corvane" gives one action and two files. An action may
  // follow "=" or be the next argument.
  const std::vector<Case> cases = {
      {{}, {}, {}},
      {{"--action=playpause"}, {"playpause"}, {}},
      {{"--action", "gym", "--action=next"}, {"gym", "next"}, {}},
      {{"a.corvane", "--action=reset", "b.corvane"}, {"reset"}, {"a.corvane", "b.corvane"}},
      // After "--" everything is a file, an option's look-alike too; so is a lone "-".
      {{"--", "--help", "-x"}, {}, {"--help", "-x"}},
      {{"-"}, {}, {"-"}},
      {{"/tmp/con espacio/rutina.corvane"}, {}, {"/tmp/con espacio/rutina.corvane"}},
  };
  for (const Case& c : cases) {
    auto line = parse(c.arguments);
    ASSERT_TRUE(line) << c.arguments.size();
    EXPECT_EQ(line->launch.actions, c.actions);
    EXPECT_EQ(line->launch.files, c.files);
    EXPECT_FALSE(line->help);
  }
}

TEST(CommandLine, HelpAndVersion) {
  EXPECT_TRUE(parse({"--help"})->help);
  // A file beside the option does not stop help from being set.
  EXPECT_TRUE(parse({"-h", "file"})->help);
  EXPECT_TRUE(parse({"--version"})->version);
}

TEST(CommandLine, RefusalsNameWhatWasWrong) {
  struct Case {
    std::vector<const char*> arguments;
    Kind kind;
    std::string argument;
  };
  // For an unknown action the error carries just the value, "dance"; in the other cases it carries
  // the argument as typed, so "--action=" keeps its "=".
  const std::vector<Case> cases = {
      {{"--frobnicate"}, Kind::UnknownOption, "--frobnicate"},
      {{"-x"}, Kind::UnknownOption, "-x"},
      // GTK's and GApplication's own options are not taken either.
      {{"--display=:1"}, Kind::UnknownOption, "--display=:1"},
      {{"--gapplication-service"}, Kind::UnknownOption, "--gapplication-service"},
      {{"--action=dance"}, Kind::UnknownAction, "dance"},
      {{"--action=Playpause"}, Kind::UnknownAction, "Playpause"},
      {{"--action="}, Kind::MissingAction, "--action="},
      {{"--action"}, Kind::MissingAction, "--action"},
      // A refusal anywhere refuses the whole line, even after valid parts.
      {{"--action=next", "file", "--nope"}, Kind::UnknownOption, "--nope"},
  };
  for (const Case& c : cases) {
    auto line = parse(c.arguments);
    ASSERT_FALSE(line) << c.argument;
    EXPECT_EQ(line.error().kind, c.kind) << c.argument;
    EXPECT_EQ(line.error().argument, c.argument);
    // The wording is left free. The text must only quote the argument and stay on one line.
    const std::string text = explain(line.error());
    EXPECT_NE(text.find(c.argument), std::string::npos) << text;
    EXPECT_EQ(text.find('\n'), std::string::npos) << "one line: " << text;
  }
}

TEST(CommandLine, HelpListsEveryAction) {
  const std::string help = help_text();
  // Names are searched as plain substrings, so the layout of the help may change freely.
  for (const char* name : {"playpause", "next", "extend", "reset", "gym", "--action=", "--help"})
    EXPECT_NE(help.find(name), std::string::npos) << name;
}

}  // namespace
}  // namespace corvane::app
