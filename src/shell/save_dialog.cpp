#include "shell/save_dialog.hpp"

#include <gtk/gtk.h>

#include <memory>
#include <set>

#include "shell/main_thread.hpp"

#include "i18n/language.hpp"

namespace corvane::shell {

namespace {

using Choice = std::expected<std::optional<std::string>, std::string>;

constexpr const char* kWindowClosed = "the window was closed before a place was chosen";

// The dialog's answer: the chosen path, or nothing when the person cancelled.
using Answer = MainThreadAnswer<std::optional<std::string>>;

// A save dialog (with a suggested name) or an open dialog (without).
struct Request {
  GtkWidget* parent;
  std::string title;
  std::optional<std::string> suggested_name;
  std::shared_ptr<Answer> chosen;
};

// The dialogs showing now (main thread only), closed with the window.
std::set<GtkFileChooserNative*>& open_dialogs() {
  static std::set<GtkFileChooserNative*> dialogs;
  return dialogs;
}

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* chosen = static_cast<std::shared_ptr<Answer>*>(data);
  std::optional<std::string> path;
  if (response == GTK_RESPONSE_ACCEPT) {
    if (gchar* file = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
      path = file;
      g_free(file);
    }
  }
  open_dialogs().erase(GTK_FILE_CHOOSER_NATIVE(dialog));
  (*chosen)->give(std::move(path));
  g_object_unref(dialog);
}

void show_dialog(const Request* request) {
  const bool saving = request->suggested_name.has_value();
  GtkFileChooserNative* dialog =
      gtk_file_chooser_native_new(request->title.c_str(), request->parent ? GTK_WINDOW(request->parent) : nullptr,
                                  saving ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN,
                                  saving ? i18n::tr("_Guardar") : i18n::tr("_Abrir"), i18n::tr("_Cancelar"));
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  if (saving) {
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    gtk_file_chooser_set_current_name(chooser, request->suggested_name->c_str());
  } else {
    // Routines first; "all files" for one whose name lost its extension.
    GtkFileFilter* routines = gtk_file_filter_new();
    gtk_file_filter_set_name(routines, i18n::tr("Rutinas de Corvane"));
    gtk_file_filter_add_mime_type(routines, "application/x-corvane-routine");
    gtk_file_filter_add_pattern(routines, "*.corvane");
    gtk_file_chooser_add_filter(chooser, routines);
    GtkFileFilter* all = gtk_file_filter_new();
    gtk_file_filter_set_name(all, i18n::tr("Todos los archivos"));
    gtk_file_filter_add_pattern(all, "*");
    gtk_file_chooser_add_filter(chooser, all);
  }
  // The Documents folder where the desktop names one that exists, else home.
  const char* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
  const bool has_documents = documents != nullptr && g_file_test(documents, G_FILE_TEST_IS_DIR);
  gtk_file_chooser_set_current_folder(chooser, has_documents ? documents : g_get_home_dir());
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  g_signal_connect_data(
      dialog, "response", G_CALLBACK(on_response), new std::shared_ptr<Answer>(request->chosen),
      [](gpointer data, GClosure*) { delete static_cast<std::shared_ptr<Answer>*>(data); }, GConnectFlags{});
  open_dialogs().insert(dialog);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

// Shows the dialog and waits for the person as long as the window is open;
// closing it ends the wait.
Choice ask(Request request) {
  auto shared = std::make_shared<Request>(std::move(request));
  if (!post_to_main_thread([shared] { show_dialog(shared.get()); })) return std::unexpected(kWindowClosed);
  std::optional<std::optional<std::string>> answer = shared->chosen->wait();
  if (!answer) return std::unexpected(kWindowClosed);
  return std::move(*answer);
}

}  // namespace

Choice choose_file_to_open(GtkWidget* parent, const std::string& title) {
  return ask(Request{parent, title, std::nullopt, std::make_shared<Answer>()});
}

Choice save_text_as(GtkWidget* parent, const std::string& title, const std::string& suggested_name,
                    const std::string& text) {
  auto chosen = ask(Request{parent, title, suggested_name, std::make_shared<Answer>()});
  if (!chosen) return chosen;
  std::optional<std::string> path = std::move(*chosen);
  if (!path) return std::optional<std::string>{};

  GError* error = nullptr;
  // A temporary file renamed over the target: never a half-written export.
  if (!g_file_set_contents_full(
          path->c_str(), text.data(), static_cast<gssize>(text.size()),
          static_cast<GFileSetContentsFlags>(G_FILE_SET_CONTENTS_CONSISTENT | G_FILE_SET_CONTENTS_DURABLE), 0644,
          &error)) {
    std::string message = error->message;
    g_error_free(error);
    return std::unexpected(message);
  }
  return path;
}

void close_save_dialogs() {
  // Destroying a dialog emits no response: its worker is woken by the loop's end.
  for (GtkFileChooserNative* dialog : open_dialogs()) {
    gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(dialog));
    g_object_unref(dialog);
  }
  open_dialogs().clear();
}

}  // namespace corvane::shell
