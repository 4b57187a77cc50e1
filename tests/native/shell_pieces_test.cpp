// Pieces of the window's native side that need no window: the context menu's
// entries, the errno behind GLib's errors, the start-up's fatal texts.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "app/startup.hpp"
#include "shell/context_menu.hpp"
#include "shell/error_number.hpp"
#include "shell/shell.hpp"
#include "shell/web_process_crash.hpp"

namespace corvane {
namespace {

using Menu = std::vector<WebKitContextMenuAction>;
constexpr auto kSeparator = WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION;

struct MenuCase {
  std::string where;
  Menu offered;  // as the web view builds it there
  bool devtools;
  Menu kept;
};

TEST(ContextMenu, KeepsOnlyTextEditingAndTheInspectorWhenAskedFor) {
  const std::vector<MenuCase> cases = {
      {"the page's background",
       {WEBKIT_CONTEXT_MENU_ACTION_GO_BACK, WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD, WEBKIT_CONTEXT_MENU_ACTION_STOP,
        WEBKIT_CONTEXT_MENU_ACTION_RELOAD},
       false,
       {}},
      {"the background with the inspector on",
       {WEBKIT_CONTEXT_MENU_ACTION_GO_BACK, WEBKIT_CONTEXT_MENU_ACTION_RELOAD, kSeparator,
        WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT},
       true,
       {WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT}},
      {"a text field",
       {WEBKIT_CONTEXT_MENU_ACTION_CUT, WEBKIT_CONTEXT_MENU_ACTION_COPY, WEBKIT_CONTEXT_MENU_ACTION_PASTE,
        WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT, WEBKIT_CONTEXT_MENU_ACTION_DELETE, kSeparator,
        WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL, kSeparator, WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI,
        WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS, WEBKIT_CONTEXT_MENU_ACTION_UNICODE},
       false,
       {WEBKIT_CONTEXT_MENU_ACTION_CUT, WEBKIT_CONTEXT_MENU_ACTION_COPY, WEBKIT_CONTEXT_MENU_ACTION_PASTE,
        WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT, WEBKIT_CONTEXT_MENU_ACTION_DELETE, kSeparator,
        WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL}},
      {"selected text",
       {WEBKIT_CONTEXT_MENU_ACTION_COPY, kSeparator, WEBKIT_CONTEXT_MENU_ACTION_GO_BACK,
        WEBKIT_CONTEXT_MENU_ACTION_RELOAD, kSeparator, WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT},
       false,
       {WEBKIT_CONTEXT_MENU_ACTION_COPY}},
      {"a link",
       {WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK, WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW,
        WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK, WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD},
       false,
       {}},
      {"an image",
       {WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW, WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK,
        WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD, WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_URL_TO_CLIPBOARD},
       false,
       {}},
      {"a media element",
       {WEBKIT_CONTEXT_MENU_ACTION_MEDIA_PLAY, WEBKIT_CONTEXT_MENU_ACTION_MEDIA_MUTE,
        WEBKIT_CONTEXT_MENU_ACTION_TOGGLE_MEDIA_CONTROLS, WEBKIT_CONTEXT_MENU_ACTION_ENTER_VIDEO_FULLSCREEN,
        WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_AUDIO_TO_DISK},
       false,
       {}},
      {"separators alone", {kSeparator, kSeparator}, true, {}},
  };
  for (const MenuCase& c : cases) {
    EXPECT_EQ(shell::trimmed_context_menu(c.offered, c.devtools), c.kept) << c.where;
  }
}

// The same on a real menu object, as the web view hands it to the signal.
TEST(ContextMenu, TrimsTheWebViewsMenuInPlace) {
  WebKitContextMenu* menu = webkit_context_menu_new();
  for (auto action : {WEBKIT_CONTEXT_MENU_ACTION_GO_BACK, WEBKIT_CONTEXT_MENU_ACTION_RELOAD,
                      WEBKIT_CONTEXT_MENU_ACTION_COPY, WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW}) {
    webkit_context_menu_append(menu, webkit_context_menu_item_new_from_stock_action(action));
  }
  webkit_context_menu_append(menu, webkit_context_menu_item_new_separator());
  webkit_context_menu_append(menu,
                             webkit_context_menu_item_new_from_stock_action(WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL));
  EXPECT_FALSE(shell::trim_context_menu(menu, false));
  Menu left;
  for (GList* node = webkit_context_menu_get_items(menu); node != nullptr; node = node->next) {
    auto* item = static_cast<WebKitContextMenuItem*>(node->data);
    left.push_back(webkit_context_menu_item_is_separator(item) ? kSeparator
                                                               : webkit_context_menu_item_get_stock_action(item));
  }
  EXPECT_EQ(left, (Menu{WEBKIT_CONTEXT_MENU_ACTION_COPY, kSeparator, WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL}));

  webkit_context_menu_remove_all(menu);
  webkit_context_menu_append(menu, webkit_context_menu_item_new_from_stock_action(WEBKIT_CONTEXT_MENU_ACTION_RELOAD));
  EXPECT_TRUE(shell::trim_context_menu(menu, false)) << "nothing left: no menu at all";
  g_object_unref(menu);
}

// For every errno GLib turns into a specific code, the errno read back from that
// code is one GLib turns into the same code (EAGAIN and EWOULDBLOCK are one code).
// Two GIO codes are left out: GLib makes NOT_REGULAR_FILE from ENXIO and
// INVALID_DATA from three unrelated errnos, and GIO raises both on its own far
// more often, so neither stands for an operating-system error.
TEST(ErrorNumber, EveryCodeGLibMakesFromAnErrnoLeadsBackToIt) {
  for (int number = 1; number < 134; ++number) {
    const auto io_code = g_io_error_from_errno(number);
    const auto file_code = g_file_error_from_errno(number);
    if (io_code != G_IO_ERROR_FAILED && io_code != G_IO_ERROR_NOT_REGULAR_FILE && io_code != G_IO_ERROR_INVALID_DATA) {
      GError* error = g_error_new_literal(G_IO_ERROR, io_code, "x");
      const auto back = shell::errno_of(error);
      g_error_free(error);
      EXPECT_EQ(back.transform(g_io_error_from_errno), io_code) << "GIO code " << io_code << " from errno " << number;
    }
    if (file_code != G_FILE_ERROR_FAILED) {
      GError* error = g_error_new_literal(G_FILE_ERROR, file_code, "x");
      const auto back = shell::errno_of(error);
      g_error_free(error);
      EXPECT_EQ(back.transform(g_file_error_from_errno), file_code)
          << "file code " << file_code << " from errno " << number;
    }
  }
}

TEST(ErrorNumber, CodesThatStandForNoErrnoGiveNone) {
  for (auto [domain, code] :
       {std::pair{G_IO_ERROR, int{G_IO_ERROR_FAILED}}, std::pair{G_IO_ERROR, int{G_IO_ERROR_NOT_REGULAR_FILE}},
        std::pair{G_FILE_ERROR, int{G_FILE_ERROR_FAILED}}, std::pair{G_SPAWN_ERROR, int{G_SPAWN_ERROR_FAILED}},
        std::pair{G_DBUS_ERROR, int{G_DBUS_ERROR_NO_REPLY}}}) {
    GError* error = g_error_new_literal(domain, code, "x");
    EXPECT_FALSE(shell::errno_of(error).has_value()) << g_quark_to_string(domain) << " " << code;
    g_error_free(error);
  }
  GError* spawn = g_error_new_literal(G_SPAWN_ERROR, G_SPAWN_ERROR_NOENT, "x");
  EXPECT_EQ(shell::errno_of(spawn), ENOENT);
  g_error_free(spawn);
}

std::expected<app::Context, std::string> failing_build() { return std::unexpected("no page in the executable"); }
std::expected<app::Context, std::string> working_build() {
  app::Context context;
  context.launch_key = "key";
  return context;
}

TEST(Startup, AFailedContextEndsWithItsLineAndStatus101) {
  const auto failed = app::build_context_on_big_stack(failing_build);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().status, 101);
  EXPECT_EQ(failed.error().text, "the generated context failed during creation: no page in the executable");

  const auto built = app::build_context_on_big_stack(working_build);
  ASSERT_TRUE(built.has_value());
  EXPECT_EQ(built->launch_key, "key");
}

TEST(Startup, TheSetupHookWithoutTheMainWindowGivesItsText) {
  const app::Context context;
  shell::Shell shell(context);  // never run: it has no window
  testing::internal::CaptureStdout();
  const auto ready = app::set_up_main_window(shell);
  const std::string printed = testing::internal::GetCapturedStdout();
  ASSERT_FALSE(ready.has_value());
  EXPECT_EQ(ready.error(), "no se encontró la ventana 'main'");
  EXPECT_EQ(printed, "Corvane 2.2.5 is starting\n") << "the start-up line comes first";
}

// A page whose process ends again and again is reloaded at most three times
// a minute; after that only when the oldest reload is a minute old.
TEST(CrashReloads, AtMostThreeReloadsWithinAMinute) {
  constexpr std::int64_t kSecond = 1'000'000;
  struct Crash {
    std::int64_t at_s;
    bool reloads;
  };
  const std::vector<Crash> crashes = {
      {0, true},   {1, true},  {2, true},   {3, false},  // the fourth within a minute: the window gives up
      {59, false},                                       // still three reloads within the last minute
      {60, true},                                        // the one at 0 s is a minute old
      {61, true},  {62, true}, {63, false}, {200, true},
  };
  shell::CrashReloads reloads;
  for (const Crash& crash : crashes) {
    EXPECT_EQ(reloads.may_reload(crash.at_s * kSecond), crash.reloads) << "a crash at " << crash.at_s << " s";
  }
  EXPECT_EQ(shell::recovered_page_uri("corvane://app/index.html", 1718000000123),
            "corvane://app/index.html#recovered=1718000000123");
}

}  // namespace
}  // namespace corvane
