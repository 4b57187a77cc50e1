#pragma once
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "assets/page_folder.hpp"

namespace corvane::shell {

// Everything start-up prepares for the window before it exists; read-only afterwards.
struct Context {
  std::string launch_key;        // proves that a bridge call comes from our own top-level page
  nlohmann::json page_settings;  // frozen into the page at document start
  bool automation = false;       // CORVANE_AUTOMATION=1: WebKitWebDriver may drive the window
  bool devtools = false;         // CORVANE_DEVTOOLS=1: the context menu offers the web inspector
  // CORVANE_PAGE_DIR in a development build: the page is served from this folder, not
  // from the executable, and the window reloads when the folder's index.html changes.
  std::optional<assets::PageFolder> page_folder;
};

}  // namespace corvane::shell
