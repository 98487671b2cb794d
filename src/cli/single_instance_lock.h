#pragma once

#include <filesystem>
#include <string>

namespace pellory::cli {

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

  SingleInstanceLock(SingleInstanceLock&& other) noexcept;
  SingleInstanceLock& operator=(SingleInstanceLock&&) = delete;
  SingleInstanceLock(const SingleInstanceLock&) = delete;
  ~SingleInstanceLock();

 private:
  explicit SingleInstanceLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace pellory::cli
