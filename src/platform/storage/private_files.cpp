#include "platform/storage/private_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace pellory::storage {
namespace {

base::Error systemError(const std::filesystem::path& path, std::string_view action, int error) {
  return base::Error{"cannot " + std::string(action) + " " + path.string() + ": " + std::strerror(error)};
}

}  // namespace

base::Status writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return base::Error{std::strerror(errno)};
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return base::Status::success();
}

base::Status checkFolderName(std::string_view name, std::string_view what) {
  const std::string quoted = "\"" + std::string(name) + "\"";
  if (name.empty()) return base::Error{"invalid " + std::string(what) + ": it is empty"};
  if (name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos) {
    return base::Error{"invalid " + std::string(what) + " " + quoted + ": it contains a path separator"};
  }
  // ".." anywhere is refused, not only as the whole name: no identifier needs it, and it keeps
  // the rule simple to check by eye.
  if (name == "." || name.find("..") != std::string_view::npos) {
    return base::Error{"invalid " + std::string(what) + " " + quoted +
                       ": it names a parent or the same folder"};
  }
  return base::Status::success();
}

base::Status makePrivateFolders(const std::filesystem::path& folder,
                                const std::filesystem::path& privateFrom) {
  const std::filesystem::path& firstPrivate = privateFrom.empty() ? folder : privateFrom;
  std::filesystem::path partial;
  bool isPrivate = false;
  for (const auto& part : folder) {
    partial /= part;
    isPrivate = isPrivate || partial == firstPrivate;
    if (::mkdir(partial.c_str(), 0700) == 0) continue;
    if (errno != EEXIST) return systemError(partial, "create folder", errno);
    struct stat info {};
    if ((isPrivate ? ::lstat(partial.c_str(), &info) : ::stat(partial.c_str(), &info)) != 0) {
      return systemError(partial, "inspect", errno);
    }
    const std::string refused = "refusing the folder " + partial.string() + ": ";
    if (S_ISLNK(info.st_mode)) return base::Error{refused + "it is a link"};
    if (!S_ISDIR(info.st_mode))
      return base::Error{"cannot create folder " + partial.string() + ": a file is in the way"};
    if (!isPrivate) continue;
    if (info.st_uid != ::geteuid()) {
      return base::Error{refused + "it belongs to another user (uid " + std::to_string(info.st_uid) + ")"};
    }
    if ((info.st_mode & 077) != 0) {
      char mode[8];
      std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
      return base::Error{refused + "others may use it (mode " + mode + "; it must be 0700)"};
    }
  }
  return base::Status::success();
}

base::Status replaceFileContent(const std::filesystem::path& file, std::string_view bytes) {
  std::string temporary = file.string() + ".XXXXXX";
  int fd = ::mkstemp(temporary.data());  // mode 0600
  if (fd < 0) return systemError(temporary, "create", errno);
  base::Status written = writeAll(fd, bytes);
  if (written && ::fsync(fd) != 0) written = base::Error{std::strerror(errno)};
  if (::close(fd) != 0 && written) written = base::Error{std::strerror(errno)};
  if (written && ::rename(temporary.c_str(), file.c_str()) != 0) written = base::Error{std::strerror(errno)};
  if (!written) {
    ::unlink(temporary.c_str());
    return base::Error{"cannot write " + file.string() + ": " + written.error().message};
  }
  return base::Status::success();
}

base::Result<std::string> readFileContent(const std::filesystem::path& file, std::size_t limit) {
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return systemError(file, "read", errno);
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(fd);
    return systemError(file, "read", EISDIR);
  }
  std::string content;
  char buffer[1 << 16];
  for (;;) {
    ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count == 0) break;
    if (count < 0) {
      if (errno == EINTR) continue;
      int error = errno;
      ::close(fd);
      return systemError(file, "read", error);
    }
    content.append(buffer, static_cast<std::size_t>(count));
    if (content.size() > limit) {
      ::close(fd);
      const std::string most = limit >= (std::size_t{1} << 20) ? std::to_string(limit >> 20) + " MiB"
                                                               : std::to_string(limit) + " bytes";
      return base::Error{"cannot read " + file.string() + ": it holds more than " + most +
                         ", the most this reads"};
    }
  }
  ::close(fd);
  return content;
}

}  // namespace pellory::storage
