#pragma once
// A folder holding a built page (index.html, assets/…), served instead of the
// embedded page while the page is being worked on: CORVANE_PAGE_DIR, honoured only
// by development builds run from their build folder (app/context.cpp).
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "assets/assets.hpp"

namespace corvane::assets {

class PageFolder {
 public:
  // `folder` must be a folder holding index.html; the text says what is wrong otherwise.
  static std::expected<PageFolder, std::string> open(const std::filesystem::path& folder);

  // The folder, absolute, its links resolved.
  const std::filesystem::path& root() const { return root_; }

  // What the embedded page would answer (assets::load), read from the folder: the
  // request path is resolved by the same rules against the folder's files.
  std::expected<Asset, std::string> load(std::string_view request_path) const;

  // The regular file a page path ("/assets/app.js") names inside the folder. Paths
  // with empty, "." or ".." segments name nothing, and neither does a link that
  // leads out of the folder: to the page they are files it does not have.
  std::optional<std::filesystem::path> file(std::string_view page_path) const;

 private:
  explicit PageFolder(std::filesystem::path root) : root_(std::move(root)) {}
  std::filesystem::path root_;
};

// What start-up does with CORVANE_PAGE_DIR. `setting` is the variable's value
// (nullptr when unset); `allowed` says whether this executable may serve a folder.
struct PageFolderChoice {
  std::optional<PageFolder> folder;  // serve this instead of the embedded page
  std::string notice;                // one line for standard error, or empty
};
// Unset: the embedded page, nothing to say. Set where it is not allowed: the
// embedded page, and a notice that the setting is ignored. Set and allowed: the
// folder and a notice naming it, or, when it is no usable page folder, the text
// that start-up ends with (never a silent fall-back to the embedded page).
std::expected<PageFolderChoice, std::string> choose_page_folder(const char* setting, bool allowed);

}  // namespace corvane::assets
