#pragma once
// Light or dark: the page's colour scheme follows the desktop's.
//
// The web view takes prefers-color-scheme from GTK's settings (the application's
// dark-theme preference, or a theme whose name marks it dark). Desktops today publish
// the user's choice through the settings portal as org.freedesktop.appearance
// color-scheme; this module reads it, follows its changes, and sets GTK's preference
// to match. Without a portal (or with "no preference") the GTK theme's own
// preference stays in force.

namespace corvane::shell {

// Starts following the portal on the session bus. Asynchronous: it never delays the
// start, and the first answer usually arrives before the page is drawn.
void follow_desktop_color_scheme();

}  // namespace corvane::shell
