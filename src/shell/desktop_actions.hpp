#pragma once
// What the desktop can ask of the running routine without the window: the
// actions of the desktop entry and of `corvane --action=…`, and the shortcuts
// bound through the desktop's global shortcuts. The page takes each one as the
// window's keys would (its event `corvane:action`, `detail: { action }`).
#include <array>
#include <string_view>

namespace corvane::shell {

struct DesktopAction {
  const char* name;     // the action's name on the bus, the command line and the page
  const char* trigger;  // the preferred global shortcut, as the shortcuts convention writes keys
};

inline constexpr std::array<DesktopAction, 5> kDesktopActions = {{
    {"playpause", "CTRL+ALT+space"},
    {"next", "CTRL+ALT+n"},
    {"extend", "CTRL+ALT+plus"},
    {"reset", "CTRL+ALT+r"},
    {"gym", "CTRL+ALT+g"},
}};

// What the action does, in the language shown (for --help and the desktop's
// list of shortcuts).
const char* describe(const DesktopAction& action);

inline const DesktopAction* find_desktop_action(std::string_view name) {
  for (const DesktopAction& action : kDesktopActions)
    if (name == action.name) return &action;
  return nullptr;
}

// The page's event for an action, and for a file to open.
inline constexpr const char* kActionEvent = "corvane:action";
inline constexpr const char* kOpenRoutineEvent = "corvane:open-routine";

}  // namespace corvane::shell
