/*
 * Reads and replaces a named text file in the data folder. Both directions first refuse a name
 * that is not bare, so a name cannot carry a path into another folder. A read that finds nothing
 * goes through the write path to create an empty file, then reads it like any other.
 */
#include "storage/list_file.hpp"

#include <sys/stat.h>

#include <cerrno>

#include "storage/atomic_file.hpp"
#include "storage/data_folder.hpp"
#include "storage/whole_file.hpp"
#include "support/os_error.hpp"
#include "support/utf8.hpp"

namespace corvane::storage {

namespace fs = std::filesystem;

bool is_bare_file_name(const std::string& name) {
  // Backslash and colon are refused although Linux allows them in names: "a:b" is not bare, "..a"
  // is.
  return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\:") == std::string::npos;
}

std::expected<void, std::string> create_file_list(const std::string& text, const std::string& name_file) {
  if (!is_bare_file_name(name_file)) return std::unexpected(kInvalidFileName);
  auto dir = ensure_app_data_dir();
  if (!dir) return std::unexpected(dir.error());
  return replace_file(*dir, name_file, text);
}

std::expected<std::string, std::string> read_file_list(const std::string& name_file) {
  if (!is_bare_file_name(name_file)) return std::unexpected(kInvalidFileName);
  auto dir = app_data_dir();
  if (!dir) return std::unexpected(dir.error());
  const fs::path path = *dir / name_file;

  struct stat info;
  if (::stat(path.c_str(), &info) != 0) {
    // Going through the write path also creates a missing data folder, which app_data_dir() alone
    // does not.
    if (auto created = create_file_list("", name_file); !created) return std::unexpected(created.error());
  }
  auto text = read_whole_file(path);
  if (!text) return std::unexpected(text.error());
  // Gone again between the creation and the read: the system's text, as for any failed open.
  std::optional<std::string>& contents = *text;
  if (!contents) return std::unexpected(os_error_text(ENOENT));
  if (!is_valid_utf8(*contents)) return std::unexpected("stream did not contain valid UTF-8");
  return std::move(*contents);
}

}  // namespace corvane::storage
