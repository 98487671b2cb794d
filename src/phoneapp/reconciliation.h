#pragma once

#include <string>
#include <vector>

#include "daymodel/widget_sharable.h"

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

// The records' snapshot as the records would publish it once the change were applied to them: the
// task's isDone set, or the goal's day entry present when done and absent when not. Pure.
void applyToSnapshot(daymodel::WidgetSharable& records, const CompletionChange& change);

// "task T1 done" / "goal G1 2025-03-05 not done", for logs and tests.
std::string describe(const CompletionChange& change);

}  // namespace pellory::phoneapp
