#pragma once
// The application's identity, for every module that needs it: the id names the
// per-user folders, the bus name, the keyring items and the desktop entry; the
// page is served under the origin.
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace corvane {

inline constexpr char kApplicationId[] = "com.corvane.app";
inline constexpr char kAppScheme[] = "corvane";
inline constexpr char kAppOrigin[] = "corvane://app";

namespace detail {
// Two string literals joined into one NUL-terminated array at compile time.
template <std::size_t A, std::size_t B>
constexpr std::array<char, A + B - 1> join(const char (&a)[A], const char (&b)[B]) {
  std::array<char, A + B - 1> out{};
  for (std::size_t i = 0; i + 1 < A; ++i) out[i] = a[i];
  for (std::size_t i = 0; i < B; ++i) out[A - 1 + i] = b[i];
  return out;
}
inline constexpr auto kStartPageText = join(kAppOrigin, "/index.html");
}  // namespace detail

// The page the window opens: index.html under the origin.
inline constexpr const char* kAppStartPage = detail::kStartPageText.data();

// What follows `origin` in `uri` when `uri` is that origin or a path, query or
// fragment under it ("", "/a", "?q", "#f"); nothing for any other URI, so
// "corvane://app.evil/", "corvane://app:80/" and "corvane://app@x/" are
// other origins than "corvane://app".
std::optional<std::string_view> after_origin(std::string_view uri, std::string_view origin);

// Whether `uri` is the page's origin or under it.
inline bool inside_app_origin(std::string_view uri) { return after_origin(uri, kAppOrigin).has_value(); }

}  // namespace corvane
