#pragma once
// The training log: one JSON object per line in "training-log.jsonl" in the
// data folder, beside the list file. Lines are only ever appended.
#include <expected>
#include <string>

#include "storage/in_order.hpp"

namespace corvane::storage {

inline constexpr const char* kTrainingLogName = "training-log.jsonl";

// Appends `record`, which must be the JSON text of one object, as one line.
// It is written compactly (so it holds no line break) in one append and
// synced, so a crash can at worst leave the last line cut short, which the
// reader skips. A line a crash cut short gets its line break before the new
// record. Not safe to call twice at once: callers go through training_log_lane().
std::expected<void, std::string> append_training_record(const std::string& record);

// Appends run one at a time, in the order they arrived: the commands take
// their turn here on the thread the calls arrive on, and the append waits for it.
InOrder& training_log_lane();

// The whole log; a missing log is empty.
std::expected<std::string, std::string> read_training_log();

}  // namespace corvane::storage
