#include "cli/default_data_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <mutex>
#include <string_view>
#include <system_error>

#include "cli/command_line.h"
#include "cli/shell_words.h"
#include "platform/storage/device.h"
#include "platform/storage/private_files.h"

namespace pellory::cli {
namespace {

namespace fs = std::filesystem;

// What the earlier layout kept in the data folder itself: the devices, the link, the simulator's lock.
constexpr std::array<std::string_view, 4> kEarlierEntries = {"phone", "watch", "link", "simulate.lock"};

bool isThere(const fs::path& path) {
  std::error_code error;
  return fs::symlink_status(path, error).type() != fs::file_type::not_found && !error;
}

// A descriptor holding an exclusive lock on the folder, released when it goes.
class FolderLock {
 public:
  explicit FolderLock(const fs::path& folder)
      : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ < 0) throw CommandError("cannot open " + folder.string() + ": " + std::strerror(errno));
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) {
        const int error = errno;
        ::close(fd_);
        throw CommandError("cannot lock " + folder.string() + ": " + std::strerror(error));
      }
    }
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  ~FolderLock() { ::close(fd_); }

 private:
  int fd_;
};

// Refuses while a process holds the lock file (a `phone serve` or `simulate` of the earlier layout): its
// files must not move under it.
void refuseWhileHeld(const fs::path& earlier, const fs::path& lockFile, const std::string& what) {
  const int fd = ::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return;  // no such server was ever started here
  const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  if (held) {
    throw CommandError("the devices in " + earlier.string() + " are in use by " + what +
                       " of an earlier pellory; stop it, then run this again to move them into " +
                       (earlier / "devices").string());
  }
}

void moveEarlierDevices(const fs::path& folder, std::ostream& err) {
  const fs::path earlier = folder.parent_path();
  const fs::path moving = folder.string() + ".moving";
  bool any = isThere(moving);
  for (std::string_view entry : kEarlierEntries) any = any || isThere(earlier / entry);
  if (!any) return;
  const FolderLock lock(earlier);
  if (isThere(folder)) return;  // another process moved them meanwhile
  refuseWhileHeld(earlier, earlier / "phone" / "serve.lock", "a pellory phone serve");
  refuseWhileHeld(earlier, earlier / "simulate.lock", "a pellory simulate");
  if (base::Status made = storage::makePrivateFolders(moving, moving); !made)
    throw CommandError(made.error().message);
  std::string moved;
  for (std::string_view entry : kEarlierEntries) {
    const fs::path from = earlier / entry, to = moving / entry;
    if (!isThere(from)) continue;
    if (isThere(to)) {
      throw CommandError("cannot move " + from.string() + " into " + moving.string() + ": " + to.string() +
                         " is there already; move one of them aside");
    }
    std::error_code error;
    fs::rename(from, to, error);
    if (error) throw CommandError("cannot move " + from.string() + ": " + error.message());
    moved += (moved.empty() ? "" : ", ") + std::string(entry);
  }
  std::error_code error;
  fs::rename(moving, folder, error);
  if (error) throw CommandError("cannot rename " + moving.string() + ": " + error.message());
  err << "pellory: moved the devices of an earlier pellory (" << (moved.empty() ? "the rest" : moved)
      << ") from " << earlier.string() << " into " << folder.string() << ", apart from the installed program"
      << std::endl;
}

}  // namespace

void prepareDefaultDataFolder(const fs::path& folder, std::ostream& err) {
  if (isThere(folder)) return;
  moveEarlierDevices(folder, err);
  if (isThere(folder)) return;
  if (base::Status made = storage::makePrivateFolders(folder, folder); !made)
    throw CommandError(made.error().message);
  err << "pellory: keeping the devices in " << folder.string() << " (--data-dir DIR keeps them elsewhere)"
      << std::endl;
}

fs::path defaultDataFolder(std::ostream& err) {
  static std::mutex mutex;
  static bool prepared = false;
  const fs::path folder = storage::Device::defaultDataDir();
  const std::lock_guard lock(mutex);
  if (!prepared) {
    prepareDefaultDataFolder(folder, err);
    prepared = true;
  }
  return folder;
}

}  // namespace pellory::cli
