#pragma once
// The window's icon, drawn from the page's own application icon so that it shows
// whether or not Corvane is installed in an icon theme.
using GtkWindow = struct _GtkWindow;

namespace corvane::shell {

// Gives the window the embedded application icon at the sizes window managers
// and task bars ask for, once the main loop is idle: decoding and scaling the
// 1024-pixel image takes tens of milliseconds that the first drawing need not wait
// for. Leaves the window as it is if the icon cannot be read.
void set_window_icon(GtkWindow* window);

}  // namespace corvane::shell
