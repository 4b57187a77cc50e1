/*
 * Gives each file name one lane, so that work on the same file takes turns wherever it is asked
 * for. A fixed table covers the known files and says which go aside when damaged; another name
 * gets its lane on first use and keeps it while the process runs.
 */
#include "storage/write_lanes.hpp"

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "storage/list_file.hpp"
#include "storage/routines_file.hpp"
#include "storage/training_log.hpp"

namespace corvane::storage {

namespace {

// Lanes are never destroyed: a worker may still wait for its turn while the
// process exits.
InOrder& list_file_lane() {
  static auto* lane = new InOrder;
  return *lane;
}

// The writer's own lane, not a new one: on a second lane, other work would not wait for the
// writer's writes.
InOrder& routines_lane() { return routines_writer().lane(); }

InOrder& training_log_lane() {
  static auto* lane = new InOrder;
  return *lane;
}

struct KeptFile {
  std::string_view name;
  // A function, so the table can be constexpr and a lane is made only when first needed.
  InOrder& (*lane)();
  bool goes_aside_when_damaged;
};

constexpr KeptFile kKeptFiles[] = {
    {kListFileName, list_file_lane, true},
    {kRoutinesFileName, routines_lane, true},
    {kTrainingLogName, training_log_lane, false},
};

const KeptFile* find_kept_file(std::string_view name) {
  for (const KeptFile& file : kKeptFiles)
    if (file.name == name) return &file;
  return nullptr;
}

}  // namespace

InOrder& write_lane(std::string_view name) {
  if (const KeptFile* kept = find_kept_file(name)) return kept->lane();
  static std::mutex mutex;
  static auto* others = new std::map<std::string, std::unique_ptr<InOrder>, std::less<>>;
  // Guards the map only; the returned reference stays valid after unlocking because lanes live on
  // the heap and are not erased.
  const std::lock_guard lock(mutex);
  auto found = others->find(name);
  if (found == others->end()) found = others->emplace(std::string(name), std::make_unique<InOrder>()).first;
  return *found->second;
}

bool goes_aside_when_damaged(std::string_view name) {
  const KeptFile* kept = find_kept_file(name);
  return kept != nullptr && kept->goes_aside_when_damaged;
}

}  // namespace corvane::storage
