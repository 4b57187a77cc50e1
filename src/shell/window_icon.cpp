#include "shell/window_icon.hpp"

#include <gtk/gtk.h>

#include "assets/assets.hpp"

namespace corvane::shell {

namespace {

constexpr std::string_view kIconPath = "/Corvane-icono.png";
constexpr int kSizes[] = {256, 128, 64, 48, 32, 16};  // largest first: each is scaled from the one before

void apply_icon(GtkWindow* window) {
  auto icon = assets::load(kIconPath);
  // An unknown path answers with the start page: only the icon itself will do.
  if (!icon || icon->path != kIconPath) return;

  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (loader == nullptr) return;
  const bool read = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(icon->bytes.data()),
                                            icon->bytes.size(), nullptr) &&
                    gdk_pixbuf_loader_close(loader, nullptr);
  GdkPixbuf* full = read ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  if (full == nullptr) {
    g_object_unref(loader);
    return;
  }

  // Scaled once here, so the full 1024-pixel image is not kept and window managers
  // pick the nearest size instead of scaling it on every redraw. When shrinking,
  // bilinear scaling averages all the source pixels under each new one, so the
  // small sizes stay smooth, at a tenth of the cost of the finest filter.
  GList* icons = nullptr;
  GdkPixbuf* source = full;
  for (int size : kSizes) {
    GdkPixbuf* scaled = gdk_pixbuf_scale_simple(source, size, size, GDK_INTERP_BILINEAR);
    icons = g_list_prepend(icons, scaled);
    source = scaled;
  }
  gtk_window_set_icon_list(window, icons);
  g_list_free_full(icons, g_object_unref);
  g_object_unref(loader);
}

}  // namespace

void set_window_icon(GtkWindow* window) {
  g_idle_add_full(
      G_PRIORITY_LOW,
      [](gpointer data) -> gboolean {
        apply_icon(GTK_WINDOW(data));
        return G_SOURCE_REMOVE;
      },
      g_object_ref(window), g_object_unref);
}

}  // namespace corvane::shell
