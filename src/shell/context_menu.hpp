#pragma once
// The page's context menu: only what editing text in the page's fields needs.
//
// The web view's own menu offers browser entries (Back, Forward, Stop, Reload, open
// a link or an image in a new window, downloads, media controls). Reload would throw
// away a running routine and the rest has no place in a one-page application, so
// the menu keeps copy, cut, paste, delete and select all, plus "Inspect Element"
// when CORVANE_DEVTOOLS=1 asked for the inspector. Nothing left: no menu at all.
#include <span>
#include <vector>

#include <webkit2/webkit2.h>

namespace corvane::shell {

// Whether an entry of the web view's menu stays (separators count as NO_ACTION).
bool context_menu_keeps(WebKitContextMenuAction action, bool devtools);

// The entries that stay, in order, separators only between entries that stay
// (never first, last or twice in a row).
std::vector<WebKitContextMenuAction> trimmed_context_menu(std::span<const WebKitContextMenuAction> offered,
                                                          bool devtools);

// Trims `menu` in place as trimmed_context_menu says; true when nothing is left.
bool trim_context_menu(WebKitContextMenu* menu, bool devtools);

// Trims every menu the view opens.
void limit_context_menu(WebKitWebView* view, bool devtools);

}  // namespace corvane::shell
