#pragma once
#include <expected>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "assets/asset_table.hpp"

namespace corvane::assets {

struct Asset {
  std::string path;               // the page path that answered the request
  std::string_view content_type;  // from the file extension
  std::string bytes;              // decompressed
};

// Which page path answers a request path, given which paths the page `has`: exact,
// then + ".html", then + "/index.html", else "/index.html". An empty path or one
// ending in "/" gets "index.html" first.
std::string resolve(std::string_view request_path, const std::function<bool(const std::string&)>& has);

// The same for the embedded table.
std::string_view resolve(std::span<const Entry> table, std::string_view request_path);

std::string_view content_type_for(std::string_view path);

// Looks up the request path in the embedded table and decompresses the answer.
std::expected<Asset, std::string> load(std::string_view request_path);

}  // namespace corvane::assets
