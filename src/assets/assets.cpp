/*
 * Finds the embedded page file that answers a request path and unpacks it from the blob. load
 * resolves the path against the generated table, looks up its entry and decompresses that slice
 * into a new string, so each call repeats the work and nothing is cached.
 */
#include "assets/assets.hpp"

#include <brotli/decode.h>

#include <algorithm>

namespace corvane::assets {

namespace {

// The pointer leads into the table itself, so it is valid only as long as the table's storage.
const Entry* find(std::span<const Entry> table, std::string_view path) {
  auto it = std::find_if(table.begin(), table.end(), [&](const Entry& e) { return e.path == path; });
  return it == table.end() ? nullptr : &*it;
}

}  // namespace

std::string resolve(std::string_view request_path, const std::function<bool(const std::string&)>& has) {
  std::string path(request_path);
  // "/docs/" is tried as "/docs/index.html" first.
  if (path.empty() || path.back() == '/') path += "index.html";
  for (const std::string& candidate : {path, path + ".html", path + "/index.html"}) {
    if (has(candidate)) return candidate;
  }
  return "/index.html";
}

std::string_view resolve(std::span<const Entry> table, std::string_view request_path) {
  const std::string path = resolve(request_path, [&](const std::string& p) { return find(table, p) != nullptr; });
  const Entry* entry = find(table, path);
  // Returns the table's own text or a literal, because a view of the local path would dangle after
  // the return.
  return entry != nullptr ? entry->path : "/index.html";
}

std::string_view content_type_for(std::string_view path) {
  struct Rule {
    std::string_view extension, type;
  };
  static constexpr Rule kRules[] = {
      {".html", "text/html"}, {".css", "text/css"},          {".js", "text/javascript"}, {".svg", "image/svg+xml"},
      {".png", "image/png"},  {".json", "application/json"}, {".ico", "image/x-icon"},   {".woff2", "font/woff2"},
  };
  for (const auto& rule : kRules) {
    if (path.ends_with(rule.extension)) return rule.type;
  }
  return "application/octet-stream";
}

std::expected<Asset, std::string> load(std::string_view request_path) {
  const std::span<const Entry> table = entries();
  const std::string_view path = resolve(table, request_path);
  const Entry* entry = find(table, path);
  // Since resolve falls back to "/index.html", this happens only when the table lacks that page
  // too.
  if (entry == nullptr) return std::unexpected("the page has no " + std::string(path));

  std::string bytes(entry->size, '\0');
  // Goes in as the room available and comes out as the bytes written, so a result shorter than the
  // table says is also caught below.
  size_t decoded_size = bytes.size();
  const std::string_view packed = blob().substr(entry->offset, entry->compressed_size);
  const auto result = BrotliDecoderDecompress(packed.size(), reinterpret_cast<const uint8_t*>(packed.data()),
                                              &decoded_size, reinterpret_cast<uint8_t*>(bytes.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded_size != entry->size) {
    return std::unexpected("corrupt page asset " + std::string(path));
  }
  // The path is the one that answered, not the one asked for, so a caller can compare the two to
  // notice a fallback.
  return Asset{std::string(entry->path), content_type_for(entry->path), std::move(bytes)};
}

}  // namespace corvane::assets
