#include "signin/token.hpp"

#include <curl/curl.h>
#include <openssl/crypto.h>

#include <algorithm>
#include <clocale>  // with glibc also POSIX's newlocale and locale_t
#include <cwctype>  // and towlower_l
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <vector>

#include "signin/cancel.hpp"
#include "support/utf8.hpp"

namespace corvane::signin {
namespace {

using json = nlohmann::json;

// A token answer is a few hundred bytes; anything far larger is not one.
constexpr std::size_t kMaxBody = 1 << 20;

struct CurlCapture {
  HttpAnswer answer;
  bool too_large = false;
};

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& capture = *static_cast<CurlCapture*>(user);
  const std::size_t n = size * count;
  if (capture.answer.body.size() + n > kMaxBody) {
    capture.too_large = true;
    return 0;  // makes the transfer fail
  }
  capture.answer.body.append(data, n);
  return n;
}

bool iequals_prefix(std::string_view text, std::string_view lower_prefix) {
  if (text.size() < lower_prefix.size()) return false;
  for (std::size_t i = 0; i < lower_prefix.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if ((c >= 'A' && c <= 'Z' ? c + 32 : c) != static_cast<unsigned char>(lower_prefix[i])) return false;
  }
  return true;
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& answer = static_cast<CurlCapture*>(user)->answer;
  const std::size_t n = size * count;
  std::string_view line(data, n);
  // A new status line starts a new header block (after an interim 1xx answer).
  if (line.starts_with("HTTP/")) {
    answer.content_type.reset();
    return n;
  }
  if (!answer.content_type && iequals_prefix(line, "content-type:")) {
    line.remove_prefix(13);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' ' || line.back() == '\t')) {
      line.remove_suffix(1);
    }
    answer.content_type = std::string(line);
  }
  return n;
}

// libcurl asks this at least about once a second while the request runs,
// also while it waits for a silent server; non-zero gives the request up.
int on_progress(void* data, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const CancelSignal*>(data)->cancelled() ? 1 : 0;
}

void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The top-level member names of a JSON object, in order, read with a SAX pass
// so that a member given twice can be seen (the DOM keeps only one of them).
class TopLevelKeys : public json::json_sax_t {
 public:
  std::vector<std::string> keys;
  bool top_is_object = false;

  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override {
    if (depth_ == 0) top_is_object = true;
    ++depth_;
    return true;
  }
  bool key(string_t& name) override {
    if (depth_ == 1) keys.push_back(name);
    return true;
  }
  bool end_object() override {
    --depth_;
    return true;
  }
  bool start_array(std::size_t) override {
    ++depth_;
    return true;
  }
  bool end_array() override {
    --depth_;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  int depth_ = 0;
};

// Parses a JSON object; fails when it is not valid JSON, not an object, or
// gives one of the named members more than once.
std::optional<json> parse_object(const std::string& body, std::initializer_list<std::string_view> members) {
  TopLevelKeys sax;
  if (!json::sax_parse(body, &sax, json::input_format_t::json, true, false) || !sax.top_is_object) {
    return std::nullopt;
  }
  for (auto member : members) {
    if (std::count(sax.keys.begin(), sax.keys.end(), member) > 1) return std::nullopt;
  }
  auto value = json::parse(body, nullptr, false);
  if (value.is_discarded() || !value.is_object()) return std::nullopt;
  return value;
}

// An optional string member: absent and null both mean none; any other type
// fails the read.
bool read_optional_string(const json& object, const char* name, std::optional<std::string>& out) {
  const auto it = object.find(name);
  if (it == object.end() || it->is_null()) return true;
  if (!it->is_string()) return false;
  out = it->get<std::string>();
  return true;
}

// Lower case through the C library's Unicode tables; ASCII only should the
// C.UTF-8 locale be missing. The text comes from the JSON reader, so it is
// valid UTF-8; an ill-formed byte would be kept as it is.
std::string to_lower_text(std::string_view text) {
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Step step = decode_utf8_at(text, i);
    if (!step.valid) {
      out.append(text.substr(i, step.length));
    } else if (utf8) {
      append_utf8(out, static_cast<char32_t>(towlower_l(static_cast<wint_t>(step.code_point), utf8)));
    } else {
      append_utf8(out, step.code_point >= 'A' && step.code_point <= 'Z' ? step.code_point + 32 : step.code_point);
    }
    i += step.length;
  }
  return out;
}

// The members of a token answer; nothing when one is missing or of another type.
std::optional<TokenResponse> read_token_members(const json& object) {
  TokenResponse token;
  const auto access = object.find("access_token");
  const auto type = object.find("token_type");
  if (access == object.end() || !access->is_string()) return std::nullopt;
  if (type == object.end() || !type->is_string()) return std::nullopt;
  token.access_token = access->get<std::string>();
  token.token_type = to_lower_text(type->get_ref<const std::string&>());
  if (const auto expires = object.find("expires_in"); expires != object.end() && !expires->is_null()) {
    if (expires->is_number_unsigned()) {
      token.expires_in = expires->get<std::uint64_t>();
    } else if (expires->is_number_integer() && expires->get<std::int64_t>() >= 0) {
      token.expires_in = static_cast<std::uint64_t>(expires->get<std::int64_t>());
    } else {
      return std::nullopt;
    }
  }
  std::optional<std::string> refresh;
  const bool refresh_read = read_optional_string(object, "refresh_token", refresh);
  if (refresh) token.refresh_token.emplace(std::move(*refresh));
  if (!refresh_read || !read_optional_string(object, "scope", token.scope)) return std::nullopt;
  return token;
}

std::optional<TokenResponse> read_token_object(const std::string& body) {
  auto object = parse_object(body, {"access_token", "token_type", "expires_in", "refresh_token", "scope"});
  if (!object) return std::nullopt;
  auto token = read_token_members(*object);
  // The parsed answer's copy of the refresh token goes wiped.
  if (const auto member = object->find("refresh_token"); member != object->end()) {
    if (auto* text = member->get_ptr<json::string_t*>()) support::wipe_secret(*text);
  }
  return token;
}

bool is_error_object(const std::string& body) {
  const auto object = parse_object(body, {"error", "error_description", "error_uri"});
  if (!object) return false;
  const auto error = object->find("error");
  if (error == object->end() || !error->is_string()) return false;
  std::optional<std::string> ignored;
  return read_optional_string(*object, "error_description", ignored) &&
         read_optional_string(*object, "error_uri", ignored);
}

// The received Content-Type between double quotation marks, with the marks,
// backslashes and bytes outside printable ASCII escaped.
std::string quote_header_value(std::string_view value) {
  static constexpr char kLowerHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (unsigned char c : value) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\t' || (c >= 0x20 && c <= 0x7E)) {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      if (c >= 16) out += kLowerHex[c >> 4];
      out += kLowerHex[c & 15];
    }
  }
  return out + "\"";
}

}  // namespace

std::expected<HttpAnswer, std::string> post_token_request(const TokenRequest& request) {
  init_curl_once();
  const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) return std::unexpected(std::string(kRequestFailed));
  curl_slist* raw_headers = nullptr;
  // Accept before Content-Type; the empty "Expect:" keeps libcurl from
  // adding a 100-continue handshake of its own.
  for (const char* header :
       {"Accept: application/json", "Content-Type: application/x-www-form-urlencoded", "Expect:"}) {
    raw_headers = curl_slist_append(raw_headers, header);
  }
  const std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(raw_headers, &curl_slist_free_all);

  CurlCapture capture;
  CURL* h = curl.get();
  curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(h, CURLOPT_POST, 1L);
  curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.form_body.size()));
  curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.form_body.data());
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &on_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &capture);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &on_header);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &capture);
  if (request.ca_file) curl_easy_setopt(h, CURLOPT_CAINFO, request.ca_file->c_str());
  if (request.cancel != nullptr) {
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &on_progress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, request.cancel);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  }

  const CURLcode result = curl_easy_perform(h);
  if (result != CURLE_OK || capture.too_large) {
    OPENSSL_cleanse(capture.answer.body.data(), capture.answer.body.size());
    return std::unexpected(std::string(kRequestFailed));
  }
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &capture.answer.status);
  return std::move(capture.answer);
}

std::expected<TokenResponse, std::string> read_token_answer(const HttpAnswer& answer) {
  if (answer.status == 200) {
    if (answer.content_type) {
      const auto& value = *answer.content_type;
      const bool printable = std::all_of(value.begin(), value.end(),
                                         [](unsigned char c) { return c == '\t' || (c >= 0x20 && c <= 0x7E); });
      if (!printable || !iequals_prefix(value, "application/json")) {
        return std::unexpected("Other error: Unexpected response Content-Type: " + quote_header_value(value) +
                               ", should be `application/json`");
      }
    }
    if (answer.body.empty()) return std::unexpected(std::string("Other error: Server returned empty response body"));
    auto token = read_token_object(answer.body);
    if (!token) return std::unexpected(std::string("Failed to parse server response"));
    return std::move(*token);
  }
  if (answer.body.empty()) return std::unexpected(std::string("Other error: Server returned empty error response"));
  if (is_error_object(answer.body)) return std::unexpected(std::string("Server returned error response"));
  return std::unexpected(std::string("Failed to parse server response"));
}

std::expected<std::string, std::string> write_token_result(const TokenResponse& token) {
  // An ordered object keeps the members in the order they are set. The
  // writer's compact form escapes exactly the quotation mark, the backslash
  // and U+0000 to U+001F (\b \t \n \f \r, else \u00xx in lower-case hex) and
  // writes every other character as UTF-8.
  nlohmann::ordered_json result = nlohmann::ordered_json::object();
  result["access_token"] = token.access_token;
  result["token_type"] = token.token_type;
  if (token.expires_in) result["expires_in"] = *token.expires_in;
  if (token.refresh_token) result["refresh_token"] = token.refresh_token->value();
  if (token.scope) result["scope"] = *token.scope;
  std::expected<std::string, std::string> text;
  try {
    text = result.dump();
  } catch (const nlohmann::ordered_json::exception& error) {
    text = std::unexpected(std::string(error.what()));
  }
  if (auto member = result.find("refresh_token"); member != result.end()) {
    support::wipe_secret(member->get_ref<std::string&>());
  }
  return text;
}

}  // namespace corvane::signin
