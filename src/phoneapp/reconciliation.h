#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "daymodel/widget_sharable.h"
#include "phoneapp/phone_records.h"
#include "platform/base/result.h"

// What a stored snapshot marked needUpdateCoredata holds that the records lack: the completions that
// widget taps changed in it.
namespace pellory::phoneapp {

struct CompletionChange {
  enum class Kind { Task, GoalDay };
  Kind kind = Kind::Task;
  std::string objectID;
  std::string dayKey;  // goals only
  bool done = false;

  bool operator==(const CompletionChange&) const = default;
};

// Every task whose isDone, and every goal day whose entry, differs between the stored snapshot and the
// records' snapshot, as the stored snapshot has it. Items the records no longer hold are skipped; a day
// entry "false" in the stored snapshot equals a day the records do not hold. Pure.
std::vector<CompletionChange> completionsToTakeOver(const daymodel::WidgetSharable& stored,
                                                    const daymodel::WidgetSharable& records);

// The records' snapshot as the records would publish it once the changes were applied to them: a task's
// isDone set, a goal's day entry present when done and absent when not. Pure.
void applyToSnapshot(daymodel::WidgetSharable& records, const std::vector<CompletionChange>& changes);

// Applies the changes to the records as one save, with one update per item however many of its days
// changed: all of them are in the records afterwards, or (on a failure, which it returns) none.
base::Status takeOverInto(PhoneRecords& records, const std::vector<CompletionChange>& changes);

// The items of a stored snapshot that were records of this store (their identity names the store) but
// that the store no longer holds: rows removed behind the phone's back, or an older copy of the store
// put in its place. Items of other stores (a snapshot brought in from elsewhere) do not count. Pure.
struct LostItems {
  std::size_t tasks = 0;
  std::size_t goals = 0;
  bool any() const { return tasks + goals > 0; }
};
LostItems lostItems(const daymodel::WidgetSharable& stored, const PhoneRecords::Held& held);

// The log line's words after "took over" for changes taken from a marked snapshot: "26,640 changes from
// the widgets", "1 change from the widgets".
std::string describeTakeOver(std::size_t changes);

}  // namespace pellory::phoneapp
