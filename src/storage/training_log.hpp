#pragma once
// The training log: one JSON object per line in "training-log.jsonl" in the
// data folder, beside the list file. Lines are only ever appended.
#include <expected>
#include <string>

namespace corvane::storage {

inline constexpr const char* kTrainingLogName = "training-log.jsonl";

// Appends `record`, which must be the JSON text of one object, as one line.
// It is written compactly (so it holds no line break) in one append and
// synced, so a crash can at worst leave the last line cut short, which the
// reader skips. A line a crash cut short gets its line break before the new
// record. Not safe to call twice at once: callers take turns on its lane
// (storage/write_lanes.hpp).
std::expected<void, std::string> append_training_record(const std::string& record);

// The whole log; a missing log is empty.
std::expected<std::string, std::string> read_training_log();

}  // namespace corvane::storage
