#pragma once
#include <expected>
#include <string>

#include <nlohmann/json.hpp>

namespace corvane::app {

// Everything start-up prepares before the window exists; read-only afterwards.
struct Context {
  std::string launch_key;        // proves that a bridge call comes from our own top-level page
  nlohmann::json page_settings;  // frozen into the page at document start
  bool automation = false;       // CORVANE_AUTOMATION=1: WebKitWebDriver may drive the window
  bool devtools = false;         // CORVANE_DEVTOOLS=1: the context menu offers the web inspector
};

// Checks the embedded page and gathers the settings; runs on the context thread.
std::expected<Context, std::string> build_context();

}  // namespace corvane::app
