// The file that keeps the Spotify refresh token when no Secret Service
// answers. It is read back on every refresh, and a crash, a full disk or
// another program may have left anything in it. Besides not crashing or
// throwing: whatever the file holds, looking a token up does not fail, keeping
// a token replaces what was there, and the kept token is then found again
// (a file whose content is damaged is set aside whole first, never overwritten).
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "check.hpp"
#include "keyring/refresh_token_store.hpp"
#include "support/utf8.hpp"

namespace fs = std::filesystem;
using corvane::fuzz::check;

namespace {
fs::path g_dir;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Files are synced on every write: in memory (/dev/shm) that costs little.
  std::string pattern = fs::exists("/dev/shm") ? "/dev/shm/corvane-fuzz-kept-XXXXXX" : "/tmp/corvane-fuzz-kept-XXXXXX";
  const char* made = ::mkdtemp(pattern.data());
  if (made == nullptr) std::abort();
  g_dir = made;
  std::atexit([] {
    std::error_code ignored;
    fs::remove_all(g_dir, ignored);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  // Client ids reach the store from the page's arguments and tokens from the
  // accounts service's JSON: both are always UTF-8.
  const std::string client_id = corvane::utf8_decode_lossy(in.ConsumeRandomLengthString(40));
  const std::string token = corvane::utf8_decode_lossy(in.ConsumeRandomLengthString(80));
  const std::optional<std::int64_t> consented_at =
      in.ConsumeBool() ? std::optional<std::int64_t>(in.ConsumeIntegral<std::int64_t>()) : std::nullopt;
  const std::string contents = in.ConsumeRemainingBytesAsString();

  // Damaged files are set aside beside the kept one: start every input afresh.
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(g_dir, ignored)) fs::remove_all(entry.path(), ignored);

  corvane::keyring::RefreshTokenStore store({.fallback_dir = g_dir, .try_secret_service = false});
  const auto path = store.fallback_path();
  check(path.has_value(), "the fallback file has a path");
  {
    std::ofstream file(*path, std::ios::binary | std::ios::trunc);
    file.write(contents.data(), static_cast<std::streamsize>(contents.size()));
  }

  const auto before = store.find(client_id);
  check(before.has_value(), "whatever the file holds, a lookup does not fail");

  const auto kept = store.keep(client_id, token, consented_at);
  check(kept.has_value(), "keeping a token works whatever the file held");
  const auto after = store.find(client_id);
  check(after.has_value() && after->has_value() && (*after)->refresh_token.value() == token &&
            (*after)->consented_at == consented_at,
        "the kept token is found again, with its consent date");

  check(store.forget_all().has_value() && !fs::exists(*path), "forgetting removes the file");
  return 0;
}
