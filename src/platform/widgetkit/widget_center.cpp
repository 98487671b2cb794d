#include "platform/widgetkit/widget_center.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <string>
#include <system_error>

#include "platform/storage/private_files.h"

namespace pellory::widgetkit {
namespace {

constexpr const char* kGenerationFile = "reload-generation";
constexpr const char* kLockFile = "reload-generation.lock";

base::Error systemError(const std::string& what, const std::filesystem::path& path) {
  return base::Error{what + " " + path.string() + ": " + std::strerror(errno)};
}

// The generation file is replaced whole by rename, so a reader sees the old or the new number, never a
// torn one; writers take turns on the lock file. A link or an endless file in its place is refused.
base::Result<std::uint64_t> readGeneration(const std::filesystem::path& file) {
  constexpr std::size_t kLongestGeneration = 32;
  std::error_code error;
  const std::filesystem::file_status entry = std::filesystem::symlink_status(file, error);
  if (entry.type() == std::filesystem::file_type::not_found) return std::uint64_t{0};
  if (entry.type() == std::filesystem::file_type::symlink) {
    return base::Error{"the reload generation " + file.string() + " is a link"};
  }
  base::Result<std::string> read = storage::readFileContent(file, kLongestGeneration);
  if (!read) return read.error();
  std::string text = read->substr(0, read->find('\n'));
  std::uint64_t generation = 0;
  const auto [end, parseError] = std::from_chars(text.data(), text.data() + text.size(), generation);
  if (parseError != std::errc{} || end != text.data() + text.size()) {
    return base::Error{"the reload generation in " + file.string() + " is not a number: \"" + text + "\""};
  }
  return generation;
}

base::Status writeGeneration(const std::filesystem::path& file, std::uint64_t generation) {
  return storage::replaceFileContent(file, std::to_string(generation) + "\n");
}

class FileLock {
 public:
  explicit FileLock(const std::filesystem::path& path)
      : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    if (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~FileLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool held() const { return fd_ >= 0; }

 private:
  int fd_;
};

}  // namespace

WidgetCenter::WidgetCenter(std::filesystem::path folder) : folder_(std::move(folder)) {}

base::Result<std::uint64_t> WidgetCenter::reloadAllTimelines() const {
  if (base::Status made = storage::makePrivateFolders(folder_); !made) return made.error();
  std::error_code error;
  const FileLock lock(folder_ / kLockFile);
  if (!lock.held()) return systemError("cannot lock", folder_ / kLockFile);
  base::Result<std::uint64_t> current = readGeneration(folder_ / kGenerationFile);
  const std::filesystem::file_type entry =
      std::filesystem::symlink_status(folder_ / kGenerationFile, error).type();
  if (!current &&
      (entry == std::filesystem::file_type::regular || entry == std::filesystem::file_type::symlink)) {
    // Whatever wrote it, a generation that is no number would stop every reload from now on.
    if (base::Status replaced = writeGeneration(folder_ / kGenerationFile, 1); !replaced)
      return replaced.error();
    return base::Error{current.error().message + "; replaced by generation 1"};
  }
  if (!current) return current.error();
  const std::uint64_t next = *current + 1;
  if (base::Status written = writeGeneration(folder_ / kGenerationFile, next); !written)
    return written.error();
  return next;
}

base::Result<std::uint64_t> WidgetCenter::reloadGeneration() const {
  return readGeneration(folder_ / kGenerationFile);
}

}  // namespace pellory::widgetkit
