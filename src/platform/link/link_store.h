#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/result.h"

struct sqlite3;

namespace pellory::link {

// What one side of the link keeps across restarts, in one SQLite file: its outgoing user-info queue (FIFO),
// the newest application context it set and whether the peer has it, the newest application context it
// received, and how far it has read each of the peer's queues (so that a transfer sent again after a lost
// acknowledgement is delivered once). Safe from any thread; several processes may open the same file.
class LinkStore {
 public:
  struct QueuedTransfer {
    std::int64_t sequence;
    std::string body;  // the user-info dictionary as a binary property list
  };
  struct PendingContext {
    std::int64_t version;
    std::string body;
  };

  // Opens or creates the file; an empty path keeps everything in memory (for tests).
  static Result<std::unique_ptr<LinkStore>> open(const std::filesystem::path& file);
  ~LinkStore();

  // Names this queue; a receiver counts sequence numbers per generation, so a re-created file starts afresh.
  const std::string& generation() const { return generation_; }

  Result<std::int64_t> enqueueTransfer(const std::string& body);
  std::vector<QueuedTransfer> transfersAfter(std::int64_t sequence) const;
  void removeTransfer(std::int64_t sequence);
  std::size_t queuedTransferCount() const;

  // Records the peer's transfer; false when it was already taken (a repeat).
  bool acceptIncomingTransfer(const std::string& generation, std::int64_t sequence);

  Status saveSentContext(const std::string& body);
  std::optional<PendingContext> undeliveredContext() const;
  void markContextDelivered(std::int64_t version);

  void saveReceivedContext(const std::string& body);
  std::optional<std::string> receivedContext() const;

 private:
  explicit LinkStore(sqlite3* db);
  Status execute(const char* sql) const;

  sqlite3* db_;
  std::string generation_;
  mutable std::mutex mutex_;
};

}  // namespace pellory::link
