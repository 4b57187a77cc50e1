#pragma once
#include <expected>
#include <string>

#include "shell/context.hpp"

namespace corvane::app {

// What start-up gathers for the window (the shell declares what it reads).
using Context = shell::Context;

// Checks the page (embedded, or the development folder) and gathers the settings;
// runs on the context thread. The text says why start-up cannot go on.
std::expected<Context, std::string> build_context();

}  // namespace corvane::app
