#pragma once

#include <filesystem>
#include <functional>
#include <vector>

#include "platform/base/result.h"

namespace pellory::storage {

// The file of an SQLite database while it is being opened. begin() makes the folders it needs (see
// makePrivateFolders) and, when the file is missing, the database itself, whole or not at all: `make`
// sets up a new database in an empty owner-only file beside it under a temporary name (it opens that
// file, writes what every such database holds and closes it again), and only then is the result moved
// into place, unless another process put its own there first, which then stays. So no process ever opens
// a database another has only half made, and any number of processes may open a missing one at once.
// Unless the opening is marked as succeeded, the folders made for it that are still empty are taken away
// again when this object goes; a database moved into place stays, since other processes may use it by
// then. So a failed open leaves what was there before, at most with a new database in place.
class DatabaseFileOpening {
 public:
  // Opens the database at `temporary` (an empty file), sets it up and closes it; why not when it fails.
  using Maker = std::function<base::Status(const std::filesystem::path& temporary)>;

  // Fails, having made nothing that stays, when a folder or the file cannot be made (a file that is a link
  // is refused), `make` fails, or a folder is refused by makePrivateFolders.
  static base::Result<DatabaseFileOpening> begin(const std::filesystem::path& file, const Maker& make,
                                                 const std::filesystem::path& privateFrom = {});
  DatabaseFileOpening(DatabaseFileOpening&& other) noexcept;
  DatabaseFileOpening& operator=(DatabaseFileOpening&&) = delete;
  DatabaseFileOpening(const DatabaseFileOpening&) = delete;
  ~DatabaseFileOpening();

  // Whether begin() moved a database of its making into place (the file was missing).
  bool madeFile() const { return madeFile_; }
  // Keeps everything: the database opened.
  void succeeded() { undo_ = false; }

 private:
  DatabaseFileOpening(std::vector<std::filesystem::path> madeFolders);
  void takeAway() const;

  std::vector<std::filesystem::path> madeFolders_;  // deepest first
  bool madeFile_ = false;
  bool undo_ = true;
};

}  // namespace pellory::storage
