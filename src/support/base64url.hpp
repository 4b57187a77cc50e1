#pragma once
#include <span>
#include <string>

namespace corvane {

// base64url (RFC 4648, section 5) with the trailing "=" padding left out.
std::string base64url_encode(std::span<const unsigned char> bytes);

}  // namespace corvane
