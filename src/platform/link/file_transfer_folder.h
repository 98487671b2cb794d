#pragma once

#include <cstddef>
#include <filesystem>
#include <set>
#include <string_view>

#include "platform/base/result.h"

namespace pellory::link {

// A file of the folder below that this process is writing or still needs: it is locked while this object
// lives, so that a sweep by any process leaves it alone. It is written as "<name>.part" and gets its
// name by place(); one that is never placed is removed when the object goes.
class HeldFile {
 public:
  HeldFile(int fd, std::filesystem::path partPath);
  ~HeldFile();
  HeldFile(HeldFile&& other) noexcept;
  HeldFile& operator=(HeldFile&& other) noexcept;
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;

  base::Status append(std::string_view bytes);
  std::size_t size() const { return size_; }
  // Flushes the content to disk and renames the file to its name at once: a reader sees all of it or
  // no file. Returns the file's path.
  base::Result<std::filesystem::path> place();
  // Where the file is now (its ".part" name until placed).
  const std::filesystem::path& path() const { return path_; }

 private:
  int fd_ = -1;
  std::filesystem::path path_;
  std::size_t size_ = 0;
  bool placed_ = false;
};

// Where one side of the link keeps the files of its file transfers, in folders only the user can open:
// "outgoing" holds the copy of each file queued for the peer (so the file given may change or go as soon
// as it is queued), "incoming" the files arriving from it. Files are 0600 and named by random tokens of
// this side's own, never by anything the peer sent.
class FileTransferFolder {
 public:
  enum class Direction { outgoing, incoming };

  // Makes the folder and its two parts, or checks them: another user's folder, a wider one or a link is
  // refused.
  static base::Result<FileTransferFolder> open(const std::filesystem::path& folder);

  // A new, empty file in that part, held.
  base::Result<HeldFile> begin(Direction direction) const;
  // Removes every file of both parts that no process holds and `keep` does not name: what a process
  // that ended mid-transfer left behind.
  void sweep(const std::set<std::filesystem::path>& keep) const;

 private:
  explicit FileTransferFolder(std::filesystem::path folder) : folder_(std::move(folder)) {}
  std::filesystem::path part(Direction direction) const;

  std::filesystem::path folder_;
};

}  // namespace pellory::link
