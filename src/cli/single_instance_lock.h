#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/base/result.h"

namespace pellory::cli {

// Which file a path names at one moment: its device and inode. A file removed and made again at the same
// path, or another moved there, is another one.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  // Of what the path names now (a link is followed); nothing when it names nothing.
  static std::optional<FileIdentity> of(const std::filesystem::path& path);
  bool operator==(const FileIdentity&) const = default;
};

// An exclusive lock on a file that one process holds for its lifetime, so that a second run of the same
// service on the same folder refuses to start instead of taking over from the first. The kernel releases
// the lock when the holder closes it or dies, however it dies; the file itself stays (it holds the
// holder's process id, for the refusal's message).
class SingleInstanceLock {
 public:
  // Takes the lock on `file` (created with mode 0600, its folder must exist). Throws CommandError when
  // another process holds it, `held` followed by the holder's id: "another pellory phone serve is
  // serving DIR (process N); stop it first"; or when the file cannot be opened or locked.
  static SingleInstanceLock acquire(const std::filesystem::path& file, const std::string& held);

  // Success while the lock's file and its folder are the ones it was taken on (the same device and inode
  // at the same paths). Once either has been removed or replaced (the folder deleted, or moved away and
  // made again), the holder no longer keeps a second process out, and whatever it still writes there
  // goes into files nobody will read: it fails then with a sentence naming the folder. Any thread.
  base::Status stillHeld() const;

  SingleInstanceLock(SingleInstanceLock&& other) noexcept;
  SingleInstanceLock& operator=(SingleInstanceLock&&) = delete;
  SingleInstanceLock(const SingleInstanceLock&) = delete;
  ~SingleInstanceLock();

 private:
  SingleInstanceLock(int fd, std::filesystem::path file, FileIdentity folder)
      : fd_(fd), file_(std::move(file)), folder_(folder) {}
  int fd_ = -1;
  std::filesystem::path file_;
  FileIdentity folder_;
};

}  // namespace pellory::cli
