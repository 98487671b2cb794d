#include "cli/single_instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cli/command_line.h"

namespace pellory::cli {

std::optional<FileIdentity> FileIdentity::of(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return FileIdentity{info.st_dev, info.st_ino};
}

SingleInstanceLock SingleInstanceLock::acquire(const std::filesystem::path& file, const std::string& held) {
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) throw CommandError("cannot open " + file.string() + ": " + std::strerror(errno));
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    char holder[32] = {};
    const ssize_t got = ::pread(fd, holder, sizeof holder - 1, 0);
    ::close(fd);
    if (error != EWOULDBLOCK)
      throw CommandError("cannot lock " + file.string() + ": " + std::strerror(error));
    std::string pid(holder, got > 0 ? std::size_t(got) : 0);
    pid.erase(pid.find_last_not_of("\n ") + 1);
    throw CommandError(held + (pid.empty() ? "" : " (process " + pid + ")") + "; stop it first");
  }
  // The holder's id, for the message of a process that is refused; the lock does not depend on it.
  const std::string pid = std::to_string(::getpid()) + "\n";
  if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.data(), pid.size(), 0) != ssize_t(pid.size())) {
    const int error = errno;
    ::close(fd);
    throw CommandError("cannot write " + file.string() + ": " + std::strerror(error));
  }
  // The folder as it is now, with the lock taken: a folder put in its place later is another one.
  const std::optional<FileIdentity> folder = FileIdentity::of(file.parent_path());
  if (!folder) {
    const int error = errno;
    ::close(fd);
    throw CommandError("cannot look at " + file.parent_path().string() + ": " + std::strerror(error));
  }
  return SingleInstanceLock(fd, file, *folder);
}

base::Status SingleInstanceLock::stillHeld() const {
  struct stat held {};
  struct stat atPath {};
  const bool same = ::fstat(fd_, &held) == 0 && ::lstat(file_.c_str(), &atPath) == 0 &&
                    held.st_dev == atPath.st_dev && held.st_ino == atPath.st_ino &&
                    FileIdentity::of(file_.parent_path()) == folder_;
  if (same) return base::Status::success();
  return base::Error{file_.parent_path().string() + " was removed or replaced"};
}

SingleInstanceLock::SingleInstanceLock(SingleInstanceLock&& other) noexcept
    : fd_(other.fd_), file_(std::move(other.file_)), folder_(other.folder_) {
  other.fd_ = -1;
}

SingleInstanceLock::~SingleInstanceLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace pellory::cli
