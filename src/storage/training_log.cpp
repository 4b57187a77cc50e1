#include "storage/training_log.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "storage/data_folder.hpp"
#include "storage/whole_file.hpp"
#include "support/os_error.hpp"
#include "support/unique_fd.hpp"

namespace corvane::storage {

namespace {

// A record is a few hundred bytes; a far larger one is a mistake.
constexpr std::size_t kMaxRecord = 64uz * 1024;

}  // namespace

std::expected<void, std::string> append_training_record(const std::string& record) {
  const auto parsed = nlohmann::json::parse(record, nullptr, false);
  if (!parsed.is_object()) return std::unexpected("a training record must be a JSON object");
  std::string line = parsed.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  if (line.size() > kMaxRecord) return std::unexpected("a training record must be shorter than 64 KiB");

  auto dir = ensure_app_data_dir();
  if (!dir) return std::unexpected(dir.error());
  const auto path = *dir / kTrainingLogName;
  support::UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
  if (!fd) return std::unexpected(last_os_error_text());
  // A line a crash cut short gets its line break first, so that only it is
  // lost and not the record appended after it.
  struct stat info{};
  if (::fstat(fd.get(), &info) != 0) return std::unexpected(last_os_error_text());
  char last = '\n';
  if (info.st_size > 0 && ::pread(fd.get(), &last, 1, info.st_size - 1) != 1) {
    return std::unexpected(last_os_error_text());
  }
  if (last != '\n') line.insert(line.begin(), '\n');
  // With O_APPEND each write lands after what is there; this writer is the
  // file's only one, so the line's pieces (if the system cuts it) stay together.
  if (auto written = write_all(fd.get(), line); !written) return std::unexpected(written.error());
  if (::fsync(fd.get()) != 0) return std::unexpected(last_os_error_text());
  return {};
}

std::expected<std::string, std::string> read_training_log() {
  auto dir = app_data_dir();
  if (!dir) return std::unexpected(dir.error());
  auto text = read_whole_file(*dir / kTrainingLogName);
  if (!text) return std::unexpected(text.error());
  return text->value_or(std::string());
}

}  // namespace corvane::storage
