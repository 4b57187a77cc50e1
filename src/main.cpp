// Corvane: interval training and pomodoro timer with a music panel.
// The command line is read in app::run (app/command_line.hpp).
#include <span>

#include "app/startup.hpp"

int main(int argc, char** argv) {
  return corvane::app::run(std::span<const char* const>(argv + (argc > 0 ? 1 : 0), argc > 0 ? argc - 1 : 0));
}
