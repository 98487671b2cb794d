#pragma once

#include <filesystem>
#include <vector>

#include "platform/base/result.h"

namespace pellory::storage {

// The file of an SQLite database while it is being opened. begin() makes the folders it needs (see
// makePrivateFolders) and the file itself when it is missing, owner-only and without following a link,
// so that it is the owner's alone from the start: SQLite gives its log files the file's permissions.
// Unless the opening is marked as succeeded, what begin() made is taken away again when this object
// goes: the file, if nothing was written into it (still empty, no log beside it), then the folders made
// for it that are still empty. So a failed open leaves what was there before and nothing more.
class DatabaseFileOpening {
 public:
  // Fails, having made nothing that stays, when a folder or the file cannot be made or opened (a file
  // that is a link is refused) or a folder is refused by makePrivateFolders.
  static base::Result<DatabaseFileOpening> begin(const std::filesystem::path& file,
                                                 const std::filesystem::path& privateFrom = {});
  DatabaseFileOpening(DatabaseFileOpening&& other) noexcept;
  DatabaseFileOpening& operator=(DatabaseFileOpening&&) = delete;
  DatabaseFileOpening(const DatabaseFileOpening&) = delete;
  ~DatabaseFileOpening();

  // Whether begin() made the file (it was missing).
  bool madeFile() const { return madeFile_; }
  // Keeps everything: the database opened.
  void succeeded() { undo_ = false; }

 private:
  DatabaseFileOpening(std::filesystem::path file, std::vector<std::filesystem::path> madeFolders,
                      bool madeFile);
  void takeAway() const;

  std::filesystem::path file_;
  std::vector<std::filesystem::path> madeFolders_;  // deepest first
  bool madeFile_ = false;
  bool undo_ = true;
};

}  // namespace pellory::storage
