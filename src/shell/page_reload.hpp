#pragma once
// Development builds serving CORVANE_PAGE_DIR: the window follows the page's build.
#include <filesystem>

using WebKitWebView = struct _WebKitWebView;

namespace corvane::shell {

// Reloads `view` (bypassing the cache) once `folder`'s index.html has been written,
// replaced or created and then left alone for 50 ms. The page's build writes
// index.html last, so the reload finds the whole new page. Lasts as long as the view.
void reload_on_page_change(WebKitWebView* view, const std::filesystem::path& folder);

}  // namespace corvane::shell
