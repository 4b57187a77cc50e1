#pragma once
using WebKitWebContext = struct _WebKitWebContext;

namespace corvane::assets {
class PageFolder;
}

namespace corvane::shell {

// Serves the page under corvane://app: the embedded one, or, when `folder` is given
// (a development build's CORVANE_PAGE_DIR; it must outlive the web context), that
// folder's files by the same path rules.
void register_scheme(WebKitWebContext* context, const assets::PageFolder* folder);

}  // namespace corvane::shell
