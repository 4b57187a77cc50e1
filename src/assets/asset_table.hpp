#pragma once
#include <cstddef>
#include <span>
#include <string_view>

namespace corvane::assets {

// One built page file: its path under the origin and where its Brotli bytes lie in the blob.
struct Entry {
  std::string_view path;
  size_t offset;
  size_t compressed_size;
  size_t size;
};

// Generated at build time from dist/ (tools/embed_assets).
std::span<const Entry> entries();
std::string_view blob();

}  // namespace corvane::assets
