#include "platform/storage/database_file_opening.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "platform/storage/private_files.h"

namespace pellory::storage {
namespace {

bool isMissing(const std::filesystem::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) != 0 && errno == ENOENT;
}

// The folders on the way to `folder` (itself included) that do not exist yet, deepest first.
std::vector<std::filesystem::path> missingFolders(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> missing;
  for (std::filesystem::path part = folder; !part.empty() && isMissing(part); part = part.parent_path()) {
    missing.push_back(part);
    if (part == part.parent_path()) break;
  }
  return missing;
}

// A database file with whatever SQLite keeps beside it.
void removeDatabase(const std::string& file) {
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) ::unlink((file + suffix).c_str());
}

// Moves the whole database at `made` to `file` unless something is there already; true when it moved.
// renameat2 does it in one step; on a file system without it, a hard link does the same (it too refuses
// a name that exists) and the temporary name goes afterwards.
base::Result<bool> moveIntoPlace(const std::string& made, const std::filesystem::path& file) {
  if (::renameat2(AT_FDCWD, made.c_str(), AT_FDCWD, file.c_str(), RENAME_NOREPLACE) == 0) return true;
  int reason = errno;
  if (reason == EINVAL || reason == ENOSYS) {
    reason = ::link(made.c_str(), file.c_str()) == 0 ? 0 : errno;
    ::unlink(made.c_str());
    if (reason == 0) return true;
  }
  if (reason == EEXIST) return false;
  return base::Error{"cannot create " + file.string() + ": " + std::strerror(reason)};
}

}  // namespace

base::Result<DatabaseFileOpening> DatabaseFileOpening::begin(const std::filesystem::path& file,
                                                             const Maker& make,
                                                             const std::filesystem::path& privateFrom) {
  // Made before anything is made, so that the folders undone are only those this opening made.
  DatabaseFileOpening opening(missingFolders(file.parent_path()));
  if (base::Status folders = makePrivateFolders(file.parent_path(), privateFrom); !folders)
    return folders.error();
  // A file that exists is left to SQLite to open: closing a descriptor of our own on it would drop
  // every lock this process holds on it, those of a connection still open here included.
  if (!isMissing(file)) return opening;
  // An empty file in place would be opened by another process as a database of no tables, and the two
  // would race to set it up (switching to the log needs the file to itself, and SQLite does not wait for
  // that): so the new database is made whole under a name of its own first.
  std::string made = file.string() + ".new-XXXXXX";
  const int fd = ::mkostemp(made.data(), O_CLOEXEC);  // owner-only, as SQLite's logs will be
  if (fd < 0) return base::Error{"cannot create " + file.string() + ": " + std::strerror(errno)};
  ::close(fd);
  base::Status status = make(made);
  // A log left beside it would hold part of what was made, and would not go along with it.
  if (status && !isMissing(made + "-wal")) {
    status = base::Error{"cannot create " + file.string() + ": its log was not folded in"};
  }
  if (!status) {
    removeDatabase(made);
    return status.error();
  }
  base::Result<bool> moved = moveIntoPlace(made, file);
  if (!moved || !*moved) removeDatabase(made);
  if (!moved) return moved.error();
  opening.madeFile_ = *moved;
  return opening;
}

DatabaseFileOpening::DatabaseFileOpening(std::vector<std::filesystem::path> madeFolders)
    : madeFolders_(std::move(madeFolders)) {}

DatabaseFileOpening::DatabaseFileOpening(DatabaseFileOpening&& other) noexcept
    : madeFolders_(std::move(other.madeFolders_)),
      madeFile_(other.madeFile_),
      undo_(std::exchange(other.undo_, false)) {}

DatabaseFileOpening::~DatabaseFileOpening() {
  if (undo_) takeAway();
}

void DatabaseFileOpening::takeAway() const {
  // rmdir takes only an empty folder: one that holds the database, or anything another process has put
  // into it meanwhile, stays.
  for (const std::filesystem::path& folder : madeFolders_) {
    if (::rmdir(folder.c_str()) != 0) break;
  }
}

}  // namespace pellory::storage
