#pragma once
// A text that holds a secret (a refresh token, a code verifier, a request
// body) and is wiped from memory when it goes, also when it is moved from.
#include <openssl/crypto.h>

#include <string>
#include <utility>

namespace corvane::support {

// Overwrites the whole buffer of `text` with zeros and empties it.
inline void wipe_secret(std::string& text) noexcept {
  OPENSSL_cleanse(text.data(), text.capacity());
  text.clear();
}

class SecretString {
 public:
  SecretString() = default;
  explicit SecretString(std::string text) noexcept : value_(std::move(text)) {}
  SecretString(SecretString&& other) noexcept : value_(std::move(other.value_)) { wipe_secret(other.value_); }
  SecretString& operator=(SecretString&& other) noexcept {
    if (this != &other) {
      // Wiped first: the string may hand its old buffer to `other`.
      wipe_secret(value_);
      value_ = std::move(other.value_);
      wipe_secret(other.value_);
    }
    return *this;
  }
  SecretString(const SecretString&) = delete;
  SecretString& operator=(const SecretString&) = delete;
  ~SecretString() { wipe_secret(value_); }

  const std::string& value() const noexcept { return value_; }

 private:
  std::string value_;
};

}  // namespace corvane::support
