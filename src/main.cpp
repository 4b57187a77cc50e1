// Corvane: interval training and pomodoro timer with a music panel.
// The process takes no arguments; everything else is in app::run.
#include "app/startup.hpp"

int main() { return corvane::app::run(); }
