/*
 * Cuts the web view's context menu down to text editing entries, plus the inspector when it was
 * asked for. The signal handler passes each menu to trim_context_menu, which describes its items
 * as stock actions, lets trimmed_context_menu decide on that plain list, and removes from the real
 * menu whatever the result lacks. The decision needs no menu object, only action values.
 */
#include "shell/context_menu.hpp"

namespace corvane::shell {

bool context_menu_keeps(WebKitContextMenuAction action, bool devtools) {
  switch (action) {
    case WEBKIT_CONTEXT_MENU_ACTION_COPY:
    case WEBKIT_CONTEXT_MENU_ACTION_CUT:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT:
    case WEBKIT_CONTEXT_MENU_ACTION_DELETE:
    case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
      return true;
    case WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT:
      return devtools;
    default:
      return false;
  }
}

std::vector<WebKitContextMenuAction> trimmed_context_menu(std::span<const WebKitContextMenuAction> offered,
                                                          bool devtools) {
  std::vector<WebKitContextMenuAction> kept;
  bool separator_pending = false;
  for (const WebKitContextMenuAction action : offered) {
    if (action == WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION) {
      // A separator is only noted here and written once a kept entry follows, so none can lead,
      // trail or double. Offered separator, Copy, separator, Reload, separator, Paste becomes
      // Copy, separator, Paste.
      separator_pending = !kept.empty();
      continue;
    }
    if (!context_menu_keeps(action, devtools)) continue;
    if (separator_pending) kept.push_back(WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION);
    separator_pending = false;
    kept.push_back(action);
  }
  return kept;
}

bool trim_context_menu(WebKitContextMenu* menu, bool devtools) {
  // The menu's own items, each with what it stands for.
  std::vector<WebKitContextMenuItem*> items;
  // Same length and order as `items`: the walk below pairs the two by index. Both are filled
  // before anything is removed, since a removal changes the list being read here.
  std::vector<WebKitContextMenuAction> offered;
  for (GList* node = webkit_context_menu_get_items(menu); node != nullptr; node = node->next) {
    auto* item = static_cast<WebKitContextMenuItem*>(node->data);
    items.push_back(item);
    offered.push_back(webkit_context_menu_item_is_separator(item) ? WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION
                                                                  : webkit_context_menu_item_get_stock_action(item));
  }
  const std::vector<WebKitContextMenuAction> kept = trimmed_context_menu(offered, devtools);
  // Walk both lists: an offered item stays when it is the next one kept.
  std::size_t next = 0;
  // `kept` is a subsequence of `offered`, so one forward pass matches it. With Copy, separator,
  // Reload, separator, Paste the first separator matches and stays; the second meets Paste as the
  // next kept entry and is removed.
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (next < kept.size() && offered[i] == kept[next]) {
      ++next;
      continue;
    }
    webkit_context_menu_remove(menu, items[i]);
  }
  return kept.empty();
}

namespace {

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*, gpointer data) {
  // TRUE stops the menu from showing at all.
  return trim_context_menu(menu, GPOINTER_TO_INT(data) != 0) ? TRUE : FALSE;
}

}  // namespace

void limit_context_menu(WebKitWebView* view, bool devtools) {
  // The flag travels inside the data pointer itself, so nothing has to be allocated or freed with
  // the signal connection.
  g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), GINT_TO_POINTER(devtools ? 1 : 0));
}

}  // namespace corvane::shell
