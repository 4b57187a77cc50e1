#pragma once
// Which in-order lane each kept file of the data folder is read, written and set
// aside on, declared once. Work on a file takes its turn on the thread the calls
// arrive on (in their order) and runs on a worker once every earlier turn on the
// same lane is done (storage/in_order.hpp), so a read sees every change asked for
// before it and a file goes aside only after the writes asked for before.
//
//   file                 lane                        a write
//   list.txt             its own                     replaces it whole, synced; each one its own
//   routines.json        the routines writer's       a burst of changes makes one (routines_writer)
//   training-log.jsonl   its own                     appends one line, synced
//
// Any other bare name (a list file the page names) has a lane of its own, made on
// first use. The kept Spotify sign-in is ordered by its own decisions instead
// (bridge/kept_sign_in.hpp).
#include <string_view>

#include "storage/in_order.hpp"

namespace corvane::storage {

// The lane of the file `name` (a bare name) in the data folder, for the whole process.
InOrder& write_lane(std::string_view name);

// Whether `name` is a kept file that the page may have set aside whole when it
// finds it damaged (set_aside_damaged); the training log's reader skips a bad
// line instead.
bool goes_aside_when_damaged(std::string_view name);

}  // namespace corvane::storage
