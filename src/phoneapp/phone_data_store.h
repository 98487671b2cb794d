#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "daymodel/widget_sharable.h"
#include "phoneapp/phone_records.h"
#include "platform/base/result.h"
#include "platform/storage/key_value_suite.h"

// The phone application's data: its records and the snapshot it publishes from them.
//
// Every change goes through commit(), which is one atomic read–modify–write of the stored snapshot under
// "widgetSharableData" in the phone's app group: first the completions of a stored snapshot marked
// needUpdateCoredata are taken into the records, then the change is applied, then the whole snapshot of
// the records (flag cleared, the stored settings kept) replaces the stored one. A widget tap is itself a
// read–modify–write of that value, so a tap and a phone-side change are applied one after the other in the
// order they reach the stored snapshot: a tap that came first is in the records before the change runs (a
// toggle of the same item then flips it again), and a tap that comes later marks the new snapshot and is
// taken over by the next commit. Neither is lost.
namespace pellory::phoneapp {

struct Publication {
  daymodel::WidgetSharable snapshot;
  std::string json;
  // What was taken from a marked snapshot, for the log after "took over": one line for all its
  // completions ("26,640 changes from the widgets"), none when it held none.
  std::vector<std::string> takenOver;
};

// "1 task and 2 goals": what the widgets would lose, in the lines that refuse to publish over them.
std::string countedItems(std::size_t tasks, std::size_t goals);
// How a line advises a phone command: the words after `pellory phone` ({"reset", "--from-snapshot"}) as
// the user runs them. The plain one writes `pellory phone reset --from-snapshot`; a program gives one that
// adds the options that chose this phone (its --data-dir), so that the advice can be pasted as printed.
using PhoneCommandSpelling = std::function<std::string(const std::vector<std::string>& words)>;
std::string plainPhoneCommand(const std::vector<std::string>& words);

// The way back from records that cannot stand for the widget snapshot, ending each such line.
std::string recordsWayBack(const PhoneCommandSpelling& spell);

struct PhoneDataStoreOptions {
  // The records store's file, for the lines that name it.
  std::filesystem::path storeFile;
  // How the lines that advise a command write it.
  PhoneCommandSpelling spell = plainPhoneCommand;
  // The caller is about to replace every record (a reset): what the stored snapshot holds does not
  // need to be in the records.
  bool replacesRecords = false;
};

class PhoneDataStore {
 public:
  // Called with the snapshot's JSON after each commit whose snapshot differs from the last one announced
  // by this object (the first commit always announces): the watch push and the widget centre's reload.
  using Listener = std::function<void(const Publication&)>;

  PhoneDataStore(PhoneRecords& records, storage::KeyValueSuite& appGroup, PhoneDataStoreOptions options = {});

  void addListener(Listener listener);
  // Runs before every commit: a failure refuses the commit with its error, changing nothing (a server
  // whose folder was taken away from under it writes no more into its deleted files).
  void guardWrites(std::function<base::Status()> check);

  // Takes over a marked snapshot, runs change on the records (none: only take over and publish) and
  // publishes. Fails when the change fails (what was taken over is still published) or when the store or
  // the suite cannot be read or written. Unless the records are being replaced, fails too, changing
  // nothing, when the stored snapshot holds records of this store that the store no longer has (see
  // lostItems): publishing would take them off the widgets. Thread: one caller at a time.
  base::Result<Publication> commit(const std::function<base::Status(PhoneRecords&)>& change = {});

  // The snapshot as it was last published by this object, or the records' snapshot when none was.
  base::Result<Publication> current();

  // What commit() without a change would publish now (the records with the stored settings, and what a
  // marked stored snapshot hands over), worked out without writing anything: for readers. Fails when
  // the store or the suite cannot be read, or as commit() would for records the store no longer has.
  base::Result<Publication> preview() const;

  // The stored snapshot; the empty snapshot when nothing is stored; an error when the suite cannot be
  // read or the stored value does not decode.
  base::Result<daymodel::WidgetSharable> storedSnapshot() const;

  const calendar::DeviceCalendar& calendar() const { return records_.calendar(); }

  // The stored snapshot's bytes, or nothing when absent or unreadable: for watching changes made by
  // other processes.
  std::optional<std::string> storedBytes() const;

 private:
  // Nothing when the records account for every item of the stored snapshot that was theirs; else the
  // line that refuses to publish.
  std::optional<base::Error> refusalOfLostItems(const std::optional<daymodel::WidgetSharable>& stored) const;

  PhoneRecords& records_;
  storage::KeyValueSuite& appGroup_;
  PhoneDataStoreOptions options_;
  std::vector<Listener> listeners_;
  std::function<base::Status()> writeGuard_;
  std::string lastAnnounced_;
  std::optional<Publication> lastPublished_;
};

}  // namespace pellory::phoneapp
