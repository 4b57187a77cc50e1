/*
 * Parses absolute URLs into their parts, writes them back as text, and encodes and decodes form
 * data. parse_url trims its input and walks it with a state machine, stepping the pointer back
 * whenever the next state has to see the same byte again. Host text goes through parse_host, which
 * hands bracketed input to parse_ipv6 and number-like names to parse_ipv4, so an address comes out
 * in one canonical spelling. Path, query, credentials and form text are escaped through
 * append_encoded, with a set that depends on the part. The first failure ends parsing with a fixed
 * message.
 */
#include "support/url.hpp"

#include <algorithm>
#include <array>
#include <cstddef>

#include "support/percent.hpp"

namespace corvane {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

constexpr std::string_view kRelativeWithoutBase = "relative URL without a base";
constexpr std::string_view kInvalidPort = "invalid port number";
constexpr std::string_view kEmptyHost = "empty host";
constexpr std::string_view kInvalidIpv4 = "invalid IPv4 address";
constexpr std::string_view kInvalidIpv6 = "invalid IPv6 address";
constexpr std::string_view kInvalidDomainCharacter = "invalid domain character";
constexpr std::string_view kInvalidIdn = "invalid international domain name";

// ASCII classes of one code unit. `c` is a byte (as char or unsigned char, so bytes
// above 0x7F may arrive negative) or -1 for the end of the input; neither of those
// is in any class, and to_lower gives every byte but A-Z back unchanged.
bool is_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_hex(int c) { return hex_digit_value(c) >= 0; }
char to_lower(int c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); }

// Percent-encode sets, from the narrowest to the widest; each one holds the
// one before it.
enum class EncodeSet { C0Control, Fragment, Query, SpecialQuery, Path, Userinfo, Component, Form };

// The set that `set` adds its own characters to, or nullopt for the narrowest.
constexpr std::optional<EncodeSet> narrower(EncodeSet set) {
  // Path builds on Query and not on SpecialQuery, so an apostrophe is encoded in the query of an
  // http URL but stays as it is in its path.
  switch (set) {
    case EncodeSet::SpecialQuery:
    case EncodeSet::Path:
      return EncodeSet::Query;
    case EncodeSet::Userinfo:
      return EncodeSet::Path;
    case EncodeSet::Component:
      return EncodeSet::Userinfo;
    case EncodeSet::Form:
      return EncodeSet::Component;
    default:
      return std::nullopt;
  }
}

// The printable ASCII characters `set` adds to its narrower set.
bool adds(unsigned char c, EncodeSet set) {
  switch (set) {
    case EncodeSet::C0Control:
      return false;
    case EncodeSet::Fragment:
      return c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
    case EncodeSet::Query:
      return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
    case EncodeSet::SpecialQuery:
      return c == '\'';
    case EncodeSet::Path:
      return c == '?' || c == '`' || c == '{' || c == '}';
    case EncodeSet::Userinfo:
      return c == '/' || c == ':' || c == ';' || c == '=' || c == '@' || (c >= '[' && c <= '^') || c == '|';
    case EncodeSet::Component:
      // '$' to '&' takes in '%', which the sets up to Userinfo leave alone: an escape already in a
      // path stays as written, while form text gets "%25" for its percent signs.
      return (c >= '$' && c <= '&') || c == '+' || c == ',';
    case EncodeSet::Form:
      // With the sets below it, this leaves only letters, digits, '*', '-', '.' and '_' unescaped.
      return c == '!' || (c >= '\'' && c <= ')') || c == '~';
  }
  return true;
}

bool in_set(unsigned char c, EncodeSet set) {
  // Controls, DEL and each byte of a non-ASCII character are encoded under every set, so adds has
  // to know only printable ASCII.
  if (c < 0x20 || c > 0x7E) return true;
  for (std::optional<EncodeSet> s = set; s; s = narrower(*s)) {
    if (adds(c, *s)) return true;
  }
  return false;
}

void append_encoded(std::string& out, unsigned char c, EncodeSet set) {
  if (in_set(c, set)) {
    out += '%';
    out += kHex[c >> 4];
    out += kHex[c & 15];
  } else {
    out += static_cast<char>(c);
  }
}

std::string percent_encode(std::string_view text, EncodeSet set) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) append_encoded(out, c, set);
  return out;
}

int default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return -1;
}

// file has no default port and so must be named here; the other special schemes are exactly those
// default_port knows.
bool is_special_scheme(std::string_view scheme) { return scheme == "file" || default_port(scheme) != -1; }

bool is_forbidden_host(unsigned char c) {
  switch (c) {
    case 0x00:
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|':
      return true;
    default:
      return false;
  }
}

// parse_host asks this after decoding, so a '%' found here was either part of a malformed escape
// or itself escaped, as in "%25".
bool is_forbidden_domain(unsigned char c) { return is_forbidden_host(c) || c <= 0x1F || c == '%' || c == 0x7F; }

// Gives at least one part, also for empty text, so callers may use back() unchecked. The parts are
// views into `text`, which has to outlive them.
std::vector<std::string_view> split(std::string_view text, char sep) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const auto at = text.find(sep, start);
    if (at == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}

// The IPv4 number parser. Values too large for an address are capped just
// above 2^32 so that the range checks still fail them.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
  if (input.empty()) return std::nullopt;
  int radix = 10;
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    radix = 16;
    input.remove_prefix(2);
  } else if (input.size() >= 2 && input[0] == '0') {
    radix = 8;
    input.remove_prefix(1);
  }
  if (input.empty()) return 0;
  std::uint64_t value = 0;
  for (unsigned char c : input) {
    int digit;
    if (radix == 16 && is_hex(c)) {
      digit = hex_digit_value(c);
    } else if ((radix == 10 && is_digit(c)) || (radix == 8 && c >= '0' && c <= '7')) {
      digit = c - '0';
    } else {
      return std::nullopt;
    }
    // The cap also keeps the product within 64 bits however many digits follow: it is at most 2^33
    // * 16 + 15 before it is cut back.
    value = std::min<std::uint64_t>(value * radix + digit, (1ULL << 33));
  }
  return value;
}

// Decides whether a domain must be read as an IPv4 address. One trailing dot is ignored, and an
// all-digit last label counts even if it is no valid number: "1.09" goes to parse_ipv4 and fails
// there on the octal 9 instead of passing as a name.
bool ends_in_a_number(std::string_view input) {
  auto parts = split(input, '.');
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  const auto last = parts.back();
  if (!last.empty() && std::all_of(last.begin(), last.end(), [](unsigned char c) { return is_digit(c); })) {
    return true;
  }
  return parse_ipv4_number(last).has_value();
}

std::expected<std::string, std::string> parse_ipv4(std::string_view input) {
  auto parts = split(input, '.');
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return std::unexpected(std::string(kInvalidIpv4));
  std::vector<std::uint64_t> numbers;
  for (auto part : parts) {
    auto number = parse_ipv4_number(part);
    if (!number) return std::unexpected(std::string(kInvalidIpv4));
    numbers.push_back(*number);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > 255) return std::unexpected(std::string(kInvalidIpv4));
  }
  // The last number fills all the bytes the earlier ones leave: with two numbers the limit is
  // 2^24, so "127.1" is 127 * 2^24 + 1, written as 127.0.0.1.
  const std::uint64_t limit = 1ULL << (8 * (5 - numbers.size()));
  if (numbers.back() >= limit) return std::unexpected(std::string(kInvalidIpv4));
  std::uint64_t address = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 255);
    if (shift) out += '.';
  }
  return out;
}

std::expected<std::string, std::string> parse_ipv6(std::string_view input) {
  const auto fail = [] { return std::unexpected(std::string(kInvalidIpv6)); };
  std::array<std::uint16_t, 8> address{};
  int piece_index = 0;
  int compress = -1;
  std::size_t p = 0;
  // Reading past the end gives -1, which no byte can equal since bytes come as 0 to 255, so the
  // look-ahead below needs no bounds checks.
  const auto at = [&](std::size_t i) -> int { return i < input.size() ? static_cast<unsigned char>(input[i]) : -1; };
  if (at(p) == ':') {
    if (at(p + 1) != ':') return fail();
    p += 2;
    // The "::" takes up one piece of its own, and compress remembers the index right after it,
    // where the pieces to be moved to the end begin.
    compress = ++piece_index;
  }
  while (at(p) != -1) {
    if (piece_index == 8) return fail();
    if (at(p) == ':') {
      if (compress != -1) return fail();
      ++p;
      compress = ++piece_index;
      continue;
    }
    int value = 0;
    int length = 0;
    while (length < 4 && at(p) != -1 && is_hex(at(p))) {
      value = value * 16 + hex_digit_value(at(p));
      ++p;
      ++length;
    }
    if (at(p) == '.') {
      if (length == 0) return fail();
      // The digits just read as hex belong to a dotted IPv4 tail, so the pointer goes back to read
      // them again as decimal.
      p -= length;
      if (piece_index > 6) return fail();
      int numbers_seen = 0;
      while (at(p) != -1) {
        int ipv4_piece = -1;
        if (numbers_seen > 0) {
          if (at(p) == '.' && numbers_seen < 4) {
            ++p;
          } else {
            return fail();
          }
        }
        if (at(p) == -1 || !is_digit(at(p))) return fail();
        while (at(p) != -1 && is_digit(at(p))) {
          const int number = at(p) - '0';
          if (ipv4_piece == -1) {
            ipv4_piece = number;
          } else if (ipv4_piece == 0) {
            // A further digit after a leading zero is refused: "0" is accepted, "01" is not.
            return fail();
          } else {
            ipv4_piece = ipv4_piece * 10 + number;
          }
          if (ipv4_piece > 255) return fail();
          ++p;
        }
        // Two decimal numbers share one piece: 192 then 168 gives 192 * 256 + 168 = 0xC0A8, and
        // the index moves on after the second and the fourth number.
        address[piece_index] = static_cast<std::uint16_t>(address[piece_index] * 0x100 + ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece_index;
      }
      if (numbers_seen != 4) return fail();
      break;
    }
    if (at(p) == ':') {
      ++p;
      if (at(p) == -1) return fail();
    } else if (at(p) != -1) {
      return fail();
    }
    address[piece_index++] = static_cast<std::uint16_t>(value);
  }
  if (compress != -1) {
    // Moves the pieces after "::" to the end, last one first. For "::1" compress is 1 and
    // piece_index is 2, so one swap takes address[1] to address[7] and leaves zeros before it.
    int swaps = piece_index - compress;
    piece_index = 7;
    while (piece_index != 0 && swaps > 0) {
      std::swap(address[piece_index], address[compress + swaps - 1]);
      --piece_index;
      --swaps;
    }
  } else if (piece_index != 8) {
    return fail();
  }

  // Serialize: the first longest run of two or more zero pieces becomes "::".
  int best_start = -1, best_length = 1;
  for (int i = 0; i < 8;) {
    if (address[i] != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < 8 && address[j] == 0) ++j;
    // Strictly greater keeps the first of equal runs, and the start value of 1 keeps a lone zero
    // from being shortened.
    if (j - i > best_length) {
      best_start = i;
      best_length = j - i;
    }
    i = j;
  }
  std::string out = "[";
  bool ignore0 = false;
  for (int i = 0; i < 8; ++i) {
    if (ignore0 && address[i] == 0) continue;
    ignore0 = false;
    if (best_start == i) {
      // A piece before the run has already written its own ':', so one more completes the "::";
      // only at the start are both needed.
      out += i == 0 ? "::" : ":";
      ignore0 = true;
      continue;
    }
    static constexpr char lower_hex[] = "0123456789abcdef";
    std::string piece;
    for (int v = address[i]; v; v >>= 4) piece.insert(piece.begin(), lower_hex[v & 15]);
    out += piece.empty() ? "0" : piece;
    if (i != 7) out += ':';
  }
  out += ']';
  return out;
}

// Returns the host in the form href writes. Brackets mean IPv6 under any scheme. Opaque hosts,
// those of non-special schemes, are otherwise only checked and escaped, while the rest are
// decoded, lower-cased and, when they end in a number, turned into an IPv4 address.
std::expected<std::string, std::string> parse_host(std::string_view input, bool is_opaque) {
  if (!input.empty() && input.front() == '[') {
    if (input.back() != ']' || input.size() < 2) return std::unexpected(std::string(kInvalidIpv6));
    return parse_ipv6(input.substr(1, input.size() - 2));
  }
  if (is_opaque) {
    for (unsigned char c : input) {
      if (is_forbidden_host(c)) return std::unexpected(std::string(kInvalidDomainCharacter));
    }
    return percent_encode(input, EncodeSet::C0Control);
  }
  // Decoded before the checks, so an escaped delimiter counts like a plain one: "a%2Fb" becomes
  // "a/b" and is refused.
  const std::string domain = decode_url_escapes(input);
  std::string ascii;
  ascii.reserve(domain.size());
  for (unsigned char c : domain) {
    // Non-ASCII domains need IDNA mapping, which this subset leaves out.
    if (c >= 0x80) return std::unexpected(std::string(kInvalidIdn));
    ascii += to_lower(c);
  }
  for (auto label : split(ascii, '.')) {
    if (label.starts_with("xn--")) return std::unexpected(std::string(kInvalidIdn));
  }
  if (ascii.empty()) return std::unexpected(std::string(kEmptyHost));
  for (unsigned char c : ascii) {
    if (is_forbidden_domain(c)) return std::unexpected(std::string(kInvalidDomainCharacter));
  }
  if (ends_in_a_number(ascii)) return parse_ipv4(ascii);
  return ascii;
}

bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}
bool is_normalized_windows_drive_letter(std::string_view s) { return s.size() == 2 && is_alpha(s[0]) && s[1] == ':'; }

bool is_single_dot(std::string_view s) {
  return s == "." || (s.size() == 3 && s[0] == '%' && s[1] == '2' && (s[2] == 'e' || s[2] == 'E'));
}

bool is_double_dot(std::string s) {
  for (auto& c : s) c = to_lower(c);
  return s == ".." || s == ".%2e" || s == "%2e." || s == "%2e%2e";
}

void shorten_path(Url& url) {
  if (url.scheme == "file" && url.path.size() == 1 && is_normalized_windows_drive_letter(url.path[0])) return;
  if (!url.path.empty()) url.path.pop_back();
}

enum class State {
  SchemeStart,
  Scheme,
  NoScheme,
  SpecialAuthoritySlashes,
  SpecialAuthorityIgnoreSlashes,
  PathOrAuthority,
  Authority,
  Host,
  Port,
  File,
  FileSlash,
  FileHost,
  PathStart,
  Path,
  OpaquePath,
  Query,
  Fragment,
};

}  // namespace

bool Url::special() const { return is_special_scheme(scheme); }

std::string Url::path_text() const {
  if (opaque_path) return path.empty() ? std::string() : path.front();
  std::string out;
  for (const auto& segment : path) {
    out += '/';
    out += segment;
  }
  return out;
}

std::string Url::href() const {
  std::string out = scheme + ":";
  if (host) {
    out += "//";
    if (!username.empty() || !password.empty()) {
      out += username;
      if (!password.empty()) out += ":" + password;
      out += '@';
    }
    out += *host;
    if (port) out += ":" + std::to_string(*port);
  } else if (!opaque_path && path.size() > 1 && path[0].empty()) {
    // Two leading slashes would be read back as the start of an authority. "foo:/.//p" holds the
    // segments "" and "p", and the "/." keeps it from turning into host "p".
    out += "/.";
  }
  out += path_text();
  if (query) out += "?" + *query;
  if (fragment) out += "#" + *fragment;
  return out;
}

std::expected<Url, std::string> parse_url(std::string_view raw) {
  // Leading and trailing C0 controls and blanks are dropped, and tabs and
  // line breaks anywhere are removed.
  while (!raw.empty() && static_cast<unsigned char>(raw.front()) <= 0x20) raw.remove_prefix(1);
  while (!raw.empty() && static_cast<unsigned char>(raw.back()) <= 0x20) raw.remove_suffix(1);
  std::string input;
  input.reserve(raw.size());
  for (char c : raw) {
    if (c != '\t' && c != '\n' && c != '\r') input += c;
  }

  Url url;
  State state = State::SchemeStart;
  // Collects the piece being read and has to be empty when a new piece begins; the exception is a
  // drive letter, which FileHost hands to Path in it.
  std::string buffer;
  bool at_sign_seen = false, inside_brackets = false, password_token_seen = false;
  const auto fail = [](std::string_view text) { return std::unexpected(std::string(text)); };
  // The standard's "set url's query (fragment) to the empty string and state to
  // query (fragment) state", from wherever a '?' or '#' begins one.
  const auto start_query = [&] {
    url.query = std::string();
    state = State::Query;
  };
  const auto start_fragment = [&] {
    url.fragment = std::string();
    state = State::Fragment;
  };

  // c is -1 at the end of the input (EOF).
  for (std::ptrdiff_t pointer = 0;; ++pointer) {
    // The pointer is signed because a step back can take it to -1, from where the loop's increment
    // returns it to 0. A state that does not consume c steps back, so the next round reads c
    // again.
    const int c = pointer < static_cast<std::ptrdiff_t>(input.size()) && pointer >= 0
                      ? static_cast<unsigned char>(input[pointer])
                      : -1;
    const auto remaining_starts_with = [&](char x) {
      return pointer + 1 < static_cast<std::ptrdiff_t>(input.size()) && input[pointer + 1] == x;
    };
    switch (state) {
      case State::SchemeStart:
        if (c != -1 && is_alpha(c)) {
          buffer += to_lower(c);
          state = State::Scheme;
        } else {
          state = State::NoScheme;
          --pointer;
        }
        break;
      case State::Scheme:
        if (c != -1 && (is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.')) {
          buffer += to_lower(c);
        } else if (c == ':') {
          url.scheme = std::move(buffer);
          buffer.clear();
          if (url.scheme == "file") {
            state = State::File;
          } else if (url.special()) {
            state = State::SpecialAuthoritySlashes;
          } else if (remaining_starts_with('/')) {
            state = State::PathOrAuthority;
            ++pointer;
          } else {
            // No slash after the scheme, as in "mailto:a": the rest is one string and is not split
            // into segments. path[0] is made now because the OpaquePath state appends to it.
            url.opaque_path = true;
            url.path.assign(1, std::string());
            state = State::OpaquePath;
          }
        } else {
          buffer.clear();
          state = State::NoScheme;
          pointer = -1;
        }
        break;
      case State::NoScheme:
        // Without a base URL nothing that lacks a scheme can be resolved.
        return fail(kRelativeWithoutBase);
      case State::SpecialAuthoritySlashes:
        state = State::SpecialAuthorityIgnoreSlashes;
        if (c == '/' && remaining_starts_with('/')) {
          ++pointer;
        } else {
          --pointer;
        }
        break;
      case State::SpecialAuthorityIgnoreSlashes:
        if (c != '/' && c != '\\') {
          state = State::Authority;
          --pointer;
        }
        break;
      case State::PathOrAuthority:
        if (c == '/') {
          state = State::Authority;
        } else {
          state = State::Path;
          --pointer;
        }
        break;
      case State::Authority:
        if (c == '@') {
          // An earlier '@' turned out to belong to the credentials, so it is put back escaped:
          // "a@b@h" gives the user name "a%40b" and the host "h".
          if (at_sign_seen) buffer.insert(0, "%40");
          at_sign_seen = true;
          for (unsigned char b : buffer) {
            // Only the first ':' divides name from password; later ones are escaped, so "u:p:q"
            // gives the password "p%3Aq".
            if (b == ':' && !password_token_seen) {
              password_token_seen = true;
              continue;
            }
            append_encoded(password_token_seen ? url.password : url.username, b, EncodeSet::Userinfo);
          }
          buffer.clear();
        } else if (c == -1 || c == '/' || c == '?' || c == '#' || (url.special() && c == '\\')) {
          if (at_sign_seen && buffer.empty()) return fail(kEmptyHost);
          // No '@' has followed since the buffer began, so it holds the host and any port. The
          // pointer goes back to just before its first byte; the extra 1 offsets the loop's
          // increment.
          pointer -= static_cast<std::ptrdiff_t>(buffer.size()) + 1;
          buffer.clear();
          state = State::Host;
        } else {
          buffer += static_cast<char>(c);
        }
        break;
      case State::Host:
        if (c == ':' && !inside_brackets) {
          if (buffer.empty()) return fail(kEmptyHost);
          auto host = parse_host(buffer, !url.special());
          if (!host) return std::unexpected(host.error());
          url.host = std::move(*host);
          buffer.clear();
          state = State::Port;
        } else if (c == -1 || c == '/' || c == '?' || c == '#' || (url.special() && c == '\\')) {
          --pointer;
          if (url.special() && buffer.empty()) return fail(kEmptyHost);
          if (buffer.empty()) {
            url.host = std::string();
          } else {
            auto host = parse_host(buffer, !url.special());
            if (!host) return std::unexpected(host.error());
            url.host = std::move(*host);
          }
          buffer.clear();
          state = State::PathStart;
        } else {
          if (c == '[') inside_brackets = true;
          if (c == ']') inside_brackets = false;
          buffer += static_cast<char>(c);
        }
        break;
      case State::Port:
        if (c != -1 && is_digit(c)) {
          buffer += static_cast<char>(c);
        } else if (c == -1 || c == '/' || c == '?' || c == '#' || (url.special() && c == '\\')) {
          if (!buffer.empty()) {
            std::uint32_t port = 0;
            for (char d : buffer) {
              port = port * 10 + (d - '0');
              // Tested after each digit, so the number cannot overflow however long the text is.
              if (port > 65535) return fail(kInvalidPort);
            }
            if (static_cast<int>(port) == default_port(url.scheme)) {
              url.port.reset();
            } else {
              url.port = static_cast<std::uint16_t>(port);
            }
            buffer.clear();
          }
          state = State::PathStart;
          --pointer;
        } else {
          return fail(kInvalidPort);
        }
        break;
      case State::File:
        url.host = std::string();
        if (c == '/' || c == '\\') {
          state = State::FileSlash;
        } else {
          state = State::Path;
          --pointer;
        }
        break;
      case State::FileSlash:
        if (c == '/' || c == '\\') {
          state = State::FileHost;
        } else {
          state = State::Path;
          --pointer;
        }
        break;
      case State::FileHost:
        if (c == -1 || c == '/' || c == '\\' || c == '?' || c == '#') {
          --pointer;
          if (is_windows_drive_letter(buffer)) {
            // A drive letter where the host would be: it becomes the first
            // path segment instead (the buffer carries it into the path state).
            state = State::Path;
          } else if (buffer.empty()) {
            url.host = std::string();
            state = State::PathStart;
          } else {
            auto host = parse_host(buffer, false);
            if (!host) return std::unexpected(host.error());
            url.host = *host == "localhost" ? std::string() : std::move(*host);
            buffer.clear();
            state = State::PathStart;
          }
        } else {
          buffer += static_cast<char>(c);
        }
        break;
      case State::PathStart:
        if (url.special()) {
          state = State::Path;
          if (c != '/' && c != '\\') --pointer;
        } else if (c == '?') {
          start_query();
        } else if (c == '#') {
          start_fragment();
        } else if (c != -1) {
          state = State::Path;
          if (c != '/') --pointer;
        }
        break;
      case State::Path:
        if (c == -1 || c == '/' || (url.special() && c == '\\') || c == '?' || c == '#') {
          const bool slash = c == '/' || (url.special() && c == '\\');
          if (is_double_dot(buffer)) {
            shorten_path(url);
            // When the dots end the path, an empty segment keeps the trailing slash: "/a/b/.."
            // becomes "/a/", while "/a/b/../c" needs none and becomes "/a/c".
            if (!slash) url.path.emplace_back();
          } else if (is_single_dot(buffer) && !slash) {
            url.path.emplace_back();
          } else if (!is_single_dot(buffer)) {
            if (url.scheme == "file" && url.path.empty() && is_windows_drive_letter(buffer)) buffer[1] = ':';
            url.path.push_back(buffer);
          }
          buffer.clear();
          if (c == '?') {
            start_query();
          } else if (c == '#') {
            start_fragment();
          }
        } else {
          append_encoded(buffer, static_cast<unsigned char>(c), EncodeSet::Path);
        }
        break;
      case State::OpaquePath:
        if (c == '?') {
          start_query();
        } else if (c == '#') {
          start_fragment();
        } else if (c != -1) {
          append_encoded(url.path[0], static_cast<unsigned char>(c), EncodeSet::C0Control);
        }
        break;
      case State::Query:
        // A bare '?' leaves a query that is empty but present, and href writes its '?' back.
        if (c == '#' || c == -1) {
          *url.query += percent_encode(buffer, url.special() ? EncodeSet::SpecialQuery : EncodeSet::Query);
          buffer.clear();
          if (c == '#') {
            start_fragment();
          }
        } else {
          buffer += static_cast<char>(c);
        }
        break;
      case State::Fragment:
        if (c != -1) append_encoded(*url.fragment, static_cast<unsigned char>(c), EncodeSet::Fragment);
        break;
    }
    // A state that stepped back at the end has left the pointer below the size, so the loop goes
    // on until a state accepts the end.
    if (c == -1 && pointer >= static_cast<std::ptrdiff_t>(input.size())) break;
  }
  return url;
}

std::string form_encode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    // Handled before the set, which would make a blank "%20"; a real plus is in the set and
    // becomes "%2B", so the two stay apart.
    if (c == ' ') {
      out += '+';
    } else {
      append_encoded(out, c, EncodeSet::Form);
    }
  }
  return out;
}

std::string form_serialize(const FormPairs& pairs) {
  std::string out;
  for (const auto& [name, value] : pairs) {
    // Holds for an empty first pair too, since each pair writes at least its '='.
    if (!out.empty()) out += '&';
    out += form_encode(name);
    out += '=';
    out += form_encode(value);
  }
  return out;
}

FormPairs form_parse(std::string_view query) {
  FormPairs pairs;
  // Split before decoding, so an escaped '&' or '=' stays inside its name or value.
  for (auto piece : split(query, '&')) {
    if (piece.empty()) continue;
    // Only the first '=' divides: "a=b=c" has the value "b=c". A piece without one is a name with
    // an empty value, since substr(0, npos) takes the whole piece.
    const auto eq = piece.find('=');
    const auto value = eq == std::string_view::npos ? std::string_view() : piece.substr(eq + 1);
    pairs.emplace_back(decode_form_component(piece.substr(0, eq)), decode_form_component(value));
  }
  return pairs;
}

}  // namespace corvane
