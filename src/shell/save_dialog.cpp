#include "shell/save_dialog.hpp"

#include <gtk/gtk.h>

#include <future>

#include "i18n/language.hpp"

namespace corvane::shell {

namespace {

using Choice = std::expected<std::optional<std::string>, std::string>;

struct Request {
  GtkWidget* parent;
  std::string title;
  std::string suggested_name;
  std::promise<std::optional<std::string>> chosen;
};

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* request = static_cast<Request*>(data);
  std::optional<std::string> path;
  if (response == GTK_RESPONSE_ACCEPT) {
    if (gchar* file = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
      path = file;
      g_free(file);
    }
  }
  g_object_unref(dialog);
  request->chosen.set_value(std::move(path));
}

gboolean show_dialog(gpointer data) {
  auto* request = static_cast<Request*>(data);
  GtkFileChooserNative* dialog =
      gtk_file_chooser_native_new(request->title.c_str(), request->parent ? GTK_WINDOW(request->parent) : nullptr,
                                  GTK_FILE_CHOOSER_ACTION_SAVE, i18n::tr("_Guardar"), i18n::tr("_Cancelar"));
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  gtk_file_chooser_set_current_name(chooser, request->suggested_name.c_str());
  // The Documents folder where the desktop names one that exists, else home.
  const char* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
  const bool has_documents = documents != nullptr && g_file_test(documents, G_FILE_TEST_IS_DIR);
  gtk_file_chooser_set_current_folder(chooser, has_documents ? documents : g_get_home_dir());
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), request);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
  return G_SOURCE_REMOVE;
}

}  // namespace

Choice save_text_as(GtkWidget* parent, const std::string& title, const std::string& suggested_name,
                    const std::string& text) {
  Request request{parent, title, suggested_name, {}};
  auto chosen = request.chosen.get_future();
  g_main_context_invoke(nullptr, show_dialog, &request);
  std::optional<std::string> path = chosen.get();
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

}  // namespace corvane::shell
