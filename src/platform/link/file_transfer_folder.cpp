#include "platform/link/file_transfer_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/link/link_store.h"
#include "platform/storage/private_files.h"

namespace pellory::link {
namespace {

constexpr const char* kPartSuffix = ".part";

base::Error systemError(const std::string& action, const std::filesystem::path& path) {
  return base::Error{"cannot " + action + " " + path.string() + ": " + std::strerror(errno)};
}

}  // namespace

HeldFile::HeldFile(int fd, std::filesystem::path partPath) : fd_(fd), path_(std::move(partPath)) {}

HeldFile::~HeldFile() {
  if (fd_ < 0) return;
  if (!placed_) ::unlink(path_.c_str());
  ::close(fd_);
}

HeldFile::HeldFile(HeldFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      path_(std::move(other.path_)),
      size_(other.size_),
      placed_(other.placed_) {}

HeldFile& HeldFile::operator=(HeldFile&& other) noexcept {
  if (this != &other) {
    HeldFile gone(std::move(*this));
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
    size_ = other.size_;
    placed_ = other.placed_;
  }
  return *this;
}

base::Status HeldFile::append(std::string_view bytes) {
  if (base::Status written = storage::writeAll(fd_, bytes); !written)
    return base::Error{"cannot write " + path_.string() + ": " + written.error().message};
  size_ += bytes.size();
  return {};
}

base::Result<std::filesystem::path> HeldFile::place() {
  if (placed_) return path_;
  if (::fsync(fd_) != 0) return systemError("write", path_);
  std::filesystem::path named = path_;
  named.replace_extension();
  if (::rename(path_.c_str(), named.c_str()) != 0) return systemError("name", path_);
  path_ = std::move(named);
  placed_ = true;
  return path_;
}

base::Result<FileTransferFolder> FileTransferFolder::open(const std::filesystem::path& folder) {
  FileTransferFolder opened(folder);
  for (Direction direction : {Direction::outgoing, Direction::incoming}) {
    if (auto made = storage::makePrivateFolders(opened.part(direction), folder); !made) return made.error();
  }
  return opened;
}

std::filesystem::path FileTransferFolder::part(Direction direction) const {
  return folder_ / (direction == Direction::outgoing ? "outgoing" : "incoming");
}

base::Result<HeldFile> FileTransferFolder::begin(Direction direction) const {
  const std::filesystem::path file = part(direction) / (randomToken() + kPartSuffix);
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return systemError("create", file);
  // Held for as long as this process has the file open; the lock stays with it across the rename.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const base::Error error = systemError("lock", file);
    ::close(fd);
    ::unlink(file.c_str());
    return error;
  }
  return HeldFile(fd, file);
}

void FileTransferFolder::sweep(const std::set<std::filesystem::path>& keep) const {
  for (Direction direction : {Direction::outgoing, Direction::incoming}) {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(part(direction), ignored)) {
      if (keep.contains(entry.path())) continue;
      const int fd = ::open(entry.path().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
      if (fd < 0) {
        // A link (or anything else that cannot be opened as a file) was put there by someone else.
        ::unlink(entry.path().c_str());
        continue;
      }
      if (::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlink(entry.path().c_str());
      ::close(fd);
    }
  }
}

}  // namespace pellory::link
