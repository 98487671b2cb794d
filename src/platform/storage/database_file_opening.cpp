#include "platform/storage/database_file_opening.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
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

}  // namespace

base::Result<DatabaseFileOpening> DatabaseFileOpening::begin(const std::filesystem::path& file,
                                                             const std::filesystem::path& privateFrom) {
  // Made before anything is made, so that the folders undone are only those this opening made.
  DatabaseFileOpening opening(file, missingFolders(file.parent_path()), false);
  if (base::Status folders = makePrivateFolders(file.parent_path(), privateFrom); !folders)
    return folders.error();
  // A file that exists is left to SQLite to open: closing a descriptor of our own on it would drop
  // every lock this process holds on it, those of a connection still open here included, and another
  // process's close would then take itself for the last one and remove the log under that connection.
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  opening.madeFile_ = fd >= 0;
  if (fd < 0 && errno != EEXIST)
    return base::Error{"cannot create " + file.string() + ": " + std::strerror(errno)};
  if (fd >= 0) ::close(fd);
  return opening;
}

DatabaseFileOpening::DatabaseFileOpening(std::filesystem::path file,
                                         std::vector<std::filesystem::path> madeFolders, bool madeFile)
    : file_(std::move(file)), madeFolders_(std::move(madeFolders)), madeFile_(madeFile) {}

DatabaseFileOpening::DatabaseFileOpening(DatabaseFileOpening&& other) noexcept
    : file_(std::move(other.file_)),
      madeFolders_(std::move(other.madeFolders_)),
      madeFile_(other.madeFile_),
      undo_(std::exchange(other.undo_, false)) {}

DatabaseFileOpening::~DatabaseFileOpening() {
  if (undo_) takeAway();
}

void DatabaseFileOpening::takeAway() const {
  struct stat info {};
  if (madeFile_ && ::lstat(file_.c_str(), &info) == 0 && info.st_size == 0 &&
      isMissing(file_.string() + "-wal")) {
    ::unlink(file_.c_str());
  }
  // rmdir takes only an empty folder: one that another process has put something into meanwhile stays.
  for (const std::filesystem::path& folder : madeFolders_) {
    if (::rmdir(folder.c_str()) != 0) break;
  }
}

}  // namespace pellory::storage
