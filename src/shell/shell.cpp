#include "shell/shell.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>

#include "shell/appearance.hpp"
#include "shell/bridge_transport.hpp"
#include "shell/context_menu.hpp"
#include "shell/global_shortcuts.hpp"
#include "shell/inhibit.hpp"
#include "shell/instance.hpp"
#include "shell/main_thread.hpp"
#include "shell/mpris.hpp"
#include "shell/navigation.hpp"
#include "shell/notifications.hpp"
#include "shell/page_events.hpp"
#include "shell/page_reload.hpp"
#include "shell/players.hpp"
#include "shell/save_dialog.hpp"
#include "shell/scheme.hpp"
#include "shell/sleep_watch.hpp"
#include "shell/web_process_bus.hpp"
#include "shell/web_process_crash.hpp"
#include "shell/window_icon.hpp"
#include "shell/window_title.hpp"
#include "storage/data_folder.hpp"
#include "support/config.hpp"

namespace corvane::shell {

namespace {

// A signal asking the process to end (the session ending, a person's Ctrl+C)
// leaves the loop as closing the window does, so routines still waiting for a
// burst of changes to end are written and a sign-in frees its port. Later
// signals change nothing: the way out is already bounded.
gboolean on_quit_signal(gpointer data) {
  auto* quitting = static_cast<bool*>(data);
  if (!*quitting) {
    *quitting = true;
    gtk_main_quit();
  }
  return G_SOURCE_CONTINUE;
}

// The EGL vendor library loader's (libglvnd's) list of vendor files.
constexpr const char* kEglVendors = "__EGL_VENDOR_LIBRARY_FILENAMES";

// Local storage (the sign-in's token among it) lives under the per-user data
// folder so it survives restarts. When that folder cannot be had, the page's
// storage stays in memory for this run, and the user is told: it is never
// moved to a folder that others can read or predict.
WebKitWebContext* make_web_context() {
  auto data = storage::ensure_app_data_dir();
  auto cache = storage::app_cache_dir();
  WebKitWebsiteDataManager* manager = nullptr;
  if (data && cache) {
    const std::string data_dir = *data / "webview";
    const std::string cache_dir = *cache / "webview";
    manager = webkit_website_data_manager_new("base-data-directory", data_dir.c_str(), "base-cache-directory",
                                              cache_dir.c_str(), nullptr);
  } else {
    auto named = storage::app_data_dir();
    const std::string folder = named ? named->string() + ": " : std::string();
    std::fprintf(stderr,
                 "Corvane cannot use its data folder %s%s; nothing the page stores, the Spotify sign-in "
                 "included, will be kept after this run\n",
                 folder.c_str(), (data ? cache.error() : data.error()).c_str());
    manager = webkit_website_data_manager_new_ephemeral();
  }
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  // One local page: the browser-sized memory caches would only hold memory.
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  return context;
}

struct MinSize {
  int width, height;
};

void apply_min_size(GtkWidget* window, const MinSize& size) {
  // GTK's hint is in logical pixels; the wanted minimum is in physical pixels.
  const int scale = std::max(1, gtk_widget_get_scale_factor(window));
  GdkGeometry geometry{};
  geometry.min_width = (size.width + scale - 1) / scale;
  geometry.min_height = (size.height + scale - 1) / scale;
  gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &geometry, GDK_HINT_MIN_SIZE);
}

void on_scale_changed(GtkWidget* window, GParamSpec*, gpointer data) {
  apply_min_size(window, *static_cast<MinSize*>(data));
}

struct AutomationState {
  GtkWidget* view;
};

WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer data) {
  return WEBKIT_WEB_VIEW(static_cast<AutomationState*>(data)->view);
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, config::kMainWindowTitle);
  webkit_application_info_set_version(info, 2, 2, 5);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), data);
}

}  // namespace

Window* Shell::find_window(const std::string& label) {
  return main_.window != nullptr && main_.label == label ? &main_ : nullptr;
}

std::expected<bridge::WindowSize, std::string> Shell::inner_size(const Window& window) {
  if (window.view == nullptr || !gtk_widget_get_realized(window.view)) {
    return std::unexpected("the window size cannot be read: the window is not shown");
  }
  GtkAllocation allocation;
  gtk_widget_get_allocation(window.view, &allocation);
  const int scale = gtk_widget_get_scale_factor(window.view);
  if (allocation.width < 0 || allocation.height < 0 || scale < 1) {
    return std::unexpected("the window size cannot be read");
  }
  return bridge::WindowSize{static_cast<uint32_t>(allocation.width * scale),
                            static_cast<uint32_t>(allocation.height * scale)};
}

void Shell::set_min_inner_size(Window& window, int width, int height) {
  auto* size = new MinSize{width, height};
  apply_min_size(window.window, *size);
  g_signal_connect_data(
      window.window, "notify::scale-factor", G_CALLBACK(on_scale_changed), size,
      [](gpointer data, GClosure*) { delete static_cast<MinSize*>(data); }, GConnectFlags{});
}

std::expected<void, std::string> Shell::run(const SetupHook& setup) {
  // The program name is the application identifier, so the window's class (and the
  // application id on Wayland) matches the installed desktop entry.
  g_set_prgname(config::kIdentifier);
  g_set_application_name(config::kMainWindowTitle);
  // The environment is only added to here, before GTK, GDBus and WebKit start
  // threads of their own: later changes replace or remove values in place.
  settle_session_bus_address();
  // Nothing here draws with OpenGL, yet GDK on X11 probes GLX while it opens the
  // display, loading the GL driver; the web process's GDK inherits the setting.
  // Taken out again once the web process has started, so that programs started
  // from here (the browser) do not inherit it. A user's own GDK_GL wins.
  // (What it saves: README, Performance.)
  const bool gl_setting_ours = g_getenv("GDK_GL") == nullptr;
  if (gl_setting_ours) g_setenv("GDK_GL", "disable", TRUE);
  // WebKit's UI side opens an EGL display, and with it the GL driver, although the
  // web process hands over finished pixels. Until the web view exists the vendor
  // loader is given no vendor; the setting goes before the web process starts,
  // which draws with EGL and needs its driver. A user's own setting wins.
  const bool egl_setting_ours = g_getenv(kEglVendors) == nullptr;
  if (egl_setting_ours) g_setenv(kEglVendors, "/dev/null", TRUE);
  // The command line belongs to nobody: GTK must not read --display, --help and the like.
  const bool display_open = gtk_init_check(nullptr, nullptr);
  if (!display_open) {
    if (gl_setting_ours) g_unsetenv("GDK_GL");
    return std::unexpected("failed to run the application: cannot open the display");
  }
  gdk_set_program_class(config::kIdentifier);

  // A second launch only brings the running window forward. A driven app and one
  // serving a development page folder are always their own instance: the page
  // under test must not be handed to a Corvane the person already has open.
  // A test of the hand-over itself (on a private bus) may ask a driven window to
  // take the session's name all the same: CORVANE_AUTOMATION_UNIQUE=1.
  const bool driven_alone = context_.automation && g_strcmp0(g_getenv("CORVANE_AUTOMATION_UNIQUE"), "1") != 0;
  const bool own = driven_alone || context_.page_folder.has_value();
  Instance instance(own ? Uniqueness::Own : Uniqueness::OnePerSession, launch_);
  if (instance.handed_over()) return {};
  follow_desktop_color_scheme();

  WebKitWebContext* web_context = make_web_context();
  register_scheme(web_context, context_.page_folder ? &*context_.page_folder : nullptr);
  allow_page_notifications(web_context, config::kStartPage);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  BridgeTransport transport(*this, content);

  WebKitWebsitePolicies* policies =
      webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context, "user-content-manager",
                                            content, "website-policies", policies, "is-controlled-by-automation",
                                            context_.automation ? TRUE : FALSE, nullptr));
  g_object_unref(policies);

  WebKitSettings* settings = webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view));
  // The inspector is for whoever works on the page, asked for by name; users never see it.
  webkit_settings_set_enable_developer_extras(settings, context_.devtools ? TRUE : FALSE);
  webkit_settings_set_media_playback_requires_user_gesture(settings, FALSE);
  // The page is flat and light: software drawing keeps the GL stack out of the
  // web process's memory and starts sooner.
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  watch_navigation(WEBKIT_WEB_VIEW(view), context_.automation);
  follow_page_events(view);
  limit_context_menu(WEBKIT_WEB_VIEW(view), context_.devtools);
  tell_page_about_sleep(WEBKIT_WEB_VIEW(view));
  recover_from_web_process_crashes(WEBKIT_WEB_VIEW(view), config::kStartPage);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), config::kMainWindowTitle);
  gtk_window_set_default_size(GTK_WINDOW(window), config::kWindowWidth, config::kWindowHeight);
  set_window_icon(GTK_WINDOW(window));
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  main_ = Window{config::kMainWindowLabel, window, view};
  instance.present_on_launch(window);
  follow_page_title(GTK_WINDOW(window), WEBKIT_WEB_VIEW(view), config::kMainWindowTitle);

  AutomationState automation{view};
  if (context_.automation) {
    webkit_web_context_set_automation_allowed(web_context, TRUE);
    g_signal_connect(web_context, "automation-started", G_CALLBACK(on_automation_started), &automation);
    // The driver ends a session by closing the view: that closes the application.
    g_signal_connect_swapped(view, "close", G_CALLBACK(gtk_widget_destroy), window);
  }

  if (context_.page_folder) reload_on_page_change(WEBKIT_WEB_VIEW(view), context_.page_folder->root());
  if (egl_setting_ours) g_unsetenv(kEglVendors);
  {
    // The web process is started by the first load.
    WithoutSessionBusForChildren no_bus;
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), config::kStartPage);
  }
  if (gl_setting_ours) g_unsetenv("GDK_GL");
  gtk_widget_show_all(window);
  gtk_widget_grab_focus(view);

  start_media_player(window, view);

  bool quitting = false;
  std::array<guint, 3> quit_signals{};
  const std::array<int, 3> signals = {SIGTERM, SIGINT, SIGHUP};
  for (std::size_t i = 0; i < signals.size(); ++i) {
    quit_signals.at(i) = g_unix_signal_add(signals.at(i), on_quit_signal, &quitting);
  }

  auto ready = setup(*this);
  if (ready) gtk_main();
  // The window has closed: everything from here on counts against one bound
  // (BridgeTransport::shut_down), so that a relaunch never meets this process
  // still ending. Nothing below waits for a desktop service's answer.
  const auto closed_at = std::chrono::steady_clock::now();
  // Writes still queued in order (routines waiting for a burst of changes to
  // end) start first, on their workers, and land while the rest goes on; a
  // sign-in still waiting ends and frees its port.
  transport.end_long_commands();
  stop_media_player();
  stop_global_shortcuts();
  stop_page_events();
  stop_players();
  // The loop has ended: work a worker queued for it is dropped and waiting
  // workers are woken; a save dialog still open goes with the window.
  end_main_thread_work();
  close_save_dialogs();
  release_screen_awake_now();
  // The workers still running are waited for, up to the bound.
  transport.shut_down(closed_at);
  for (guint id : quit_signals) g_source_remove(id);
  if (!ready || quitting) {
    // The loop never ran, or a signal ended it: the window is still there.
    g_signal_handlers_disconnect_by_func(window, reinterpret_cast<gpointer>(gtk_main_quit), nullptr);
    gtk_widget_destroy(window);
  }
  main_ = Window{};
  g_object_unref(web_context);
  return ready;
}

}  // namespace corvane::shell
