/*
 * Turns a start-up setting into an opened page folder, and each request path into the bytes and
 * content type of one regular file under it. The root is made canonical when the folder is opened,
 * and every lookup relies on that to tell whether a file lies inside. Files are read afresh on
 * each load.
 */
#include "assets/page_folder.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

namespace corvane::assets {

namespace fs = std::filesystem;

std::expected<PageFolder, std::string> PageFolder::open(const fs::path& folder) {
  std::error_code error;
  fs::path root = fs::canonical(folder, error);
  if (error) return std::unexpected(folder.string() + ": " + error.message());
  if (!fs::is_directory(root, error)) return std::unexpected(folder.string() + " is not a folder");
  PageFolder page(std::move(root));
  // Goes through the same lookup as requests, so an index.html that is a directory or a link
  // leading out of the folder is refused here too.
  if (!page.file("/index.html")) {
    return std::unexpected(folder.string() + " has no index.html: build the page into it first");
  }
  return page;
}

std::optional<fs::path> PageFolder::file(std::string_view page_path) const {
  if (!page_path.starts_with('/')) return std::nullopt;
  fs::path relative;
  std::string_view rest = page_path.substr(1);
  for (;;) {
    const std::size_t slash = rest.find('/');
    const std::string_view segment = rest.substr(0, slash);
    // Checked before the disk is touched. "/assets/app.js" gives "assets" and "app.js"; "/", "//a"
    // and "/assets/" each give an empty segment and name nothing.
    if (segment.empty() || segment == "." || segment == "..") return std::nullopt;
    relative /= segment;
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  // Links are followed, but what they lead to must still lie inside the folder.
  std::error_code error;
  fs::path real = fs::canonical(root_ / relative, error);
  if (error) return std::nullopt;
  // Both paths are canonical and compared component by component, so with root /srv/page the file
  // /srv/page-old/a.js differs at "page" and is outside, though its text begins the same.
  const auto inside = std::mismatch(root_.begin(), root_.end(), real.begin(), real.end());
  if (inside.first != root_.end()) return std::nullopt;
  if (!fs::is_regular_file(real, error)) return std::nullopt;
  return real;
}

std::expected<Asset, std::string> PageFolder::load(std::string_view request_path) const {
  std::string path = resolve(request_path, [this](const std::string& p) { return file(p).has_value(); });
  const auto found = file(path);
  if (!found) return std::unexpected("the page folder " + root_.string() + " has no " + path);
  std::ifstream in(*found, std::ios::binary);
  if (!in) return std::unexpected("the page folder's " + path + " cannot be read");
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return std::unexpected("the page folder's " + path + " cannot be read");
  // Taken while path still holds its text, which the next line moves away.
  const std::string_view type = content_type_for(path);
  return Asset{std::move(path), type, std::move(bytes)};
}

std::expected<PageFolderChoice, std::string> choose_page_folder(const char* setting, bool allowed) {
  if (setting == nullptr) return PageFolderChoice{};
  if (!allowed) {
    return PageFolderChoice{.folder = std::nullopt,
                            .notice =
                                "Corvane: CORVANE_PAGE_DIR is ignored: only a development build run from its "
                                "build folder serves a page folder; this one serves its built-in page"};
  }
  auto folder = PageFolder::open(setting);
  if (!folder) return std::unexpected("CORVANE_PAGE_DIR cannot be served: " + folder.error());
  // Built before the folder is moved into the answer, as it reads the folder's root.
  std::string notice = "Corvane: serving the page from the development folder " + folder->root().string() +
                       " (CORVANE_PAGE_DIR), not the built-in page; the window reloads when its index.html changes";
  return PageFolderChoice{.folder = std::move(*folder), .notice = std::move(notice)};
}

}  // namespace corvane::assets
