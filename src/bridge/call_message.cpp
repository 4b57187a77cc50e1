#include "bridge/call_message.hpp"

#include <openssl/crypto.h>

namespace corvane::bridge {

namespace {

// Arguments are flat objects of strings; this leaves room for any caller's
// structure while keeping every later walk of the value shallow.
constexpr int kMaxDepth = 64;

bool same_key(const std::string& sent, std::string_view key) {
  // Compared in constant time: the key is the caller's only credential.
  return sent.size() == key.size() && CRYPTO_memcmp(sent.data(), key.data(), key.size()) == 0;
}

}  // namespace

std::expected<Call, std::string> decode_call(std::string_view text, std::string_view launch_key) {
  try {
    bool too_deep = false;
    Json message = Json::parse(
        text.begin(), text.end(),
        [&too_deep](int depth, Json::parse_event_t, Json&) {
          if (depth <= kMaxDepth) return true;
          too_deep = true;
          return false;  // nothing past the limit is kept
        },
        /*allow_exceptions=*/false);

    const auto key = message.is_object() ? message.find("key") : message.end();
    if (key == message.end() || !key->is_string() || !same_key(key->get_ref<const std::string&>(), launch_key)) {
      return std::unexpected(std::string(kNotFromThePage));
    }
    const auto cmd = message.find("cmd");
    const auto bytes = message.find("bytes");
    if (too_deep || cmd == message.end() || !cmd->is_string() || (bytes != message.end() && !bytes->is_boolean())) {
      return std::unexpected(std::string(kMalformedCall));
    }

    Call call;
    call.name = std::move(cmd->get_ref<std::string&>());
    if (bytes == message.end() || !bytes->get<bool>()) {
      const auto args = message.find("args");
      call.args = args != message.end() ? std::move(*args) : Json::object();
    }
    return call;
  } catch (const std::exception&) {
    // The reader reports what it cannot take (bad UTF-8 among them) as an error value,
    // so this is only for memory exhaustion; the call is refused, the process goes on.
    return std::unexpected(std::string(kMalformedCall));
  }
}

}  // namespace corvane::bridge
