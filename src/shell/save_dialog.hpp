#pragma once
// Saving a text the page made (the training log as CSV, a routine) where the
// person chooses, through the desktop's save dialog, and choosing a file to
// open (a routine) through its open dialog.
#include <expected>
#include <optional>
#include <string>

using GtkWidget = struct _GtkWidget;

namespace corvane::shell {

// Asks where to save with a save dialog over `parent` (the file chooser portal
// where the desktop has one, GTK's own dialog otherwise), then writes `text`
// there atomically. Answers the chosen path, or nothing when the person
// cancels. Blocks the calling worker thread; the dialog runs on the main loop.
// Closing the window ends the wait with an error.
std::expected<std::optional<std::string>, std::string> save_text_as(GtkWidget* parent, const std::string& title,
                                                                    const std::string& suggested_name,
                                                                    const std::string& text);

// Asks which file to open with an open dialog over `parent` (the portal where
// there is one), routine files shown first. Answers its path, or nothing when
// the person cancels. Blocks the calling worker thread, like save_text_as.
std::expected<std::optional<std::string>, std::string> choose_file_to_open(GtkWidget* parent, const std::string& title);

// Takes down save and open dialogs still open once the window has closed (main thread).
void close_save_dialogs();

}  // namespace corvane::shell
