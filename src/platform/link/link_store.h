#pragma once

#include <chrono>
#include <cstddef>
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

// 32 random hexadecimal digits, for names that must not repeat.
std::string randomToken();

// What one side of the link keeps across restarts, in one SQLite file: its outgoing user-info queue (FIFO,
// each transfer with its identity), its outgoing file queue (each file's own copy and metadata), the
// newest application context it set and whether the peer has it, the newest application context it
// received and when, and the identities it has delivered to its delegate (so that a transfer sent again
// after a lost acknowledgement, or a transfer that replaces a message that did arrive, is delivered
// once). The files themselves live in a folder beside the store. Safe from any thread; several processes
// may open the same file.
class LinkStore {
 public:
  struct QueuedTransfer {
    std::int64_t sequence;
    std::string identity;
    std::string body;  // the user-info dictionary as a binary property list
  };
  struct QueuedFile {
    std::int64_t sequence;
    std::string identity;
    std::filesystem::path file;  // the link's own copy
    std::string metadata;        // a dictionary as a binary property list
  };
  struct PendingContext {
    std::int64_t version;
    std::string body;
  };
  struct ReceivedContext {
    std::string body;
    // When it arrived; absent for one kept by an older version of this file.
    std::optional<std::chrono::system_clock::time_point> receivedAt;
  };

  // How many delivered identities are kept: the newest ones. A repeat of an older one is delivered as
  // new. Only what its sender has not heard acknowledged comes again, and that is always among the
  // newest: a queue resent after a lost acknowledgement, or the transfer that replaces a message whose
  // delivery the sender did not hear of, which waits behind no more than the sender's own queue.
  static constexpr std::size_t kRememberedIdentities = 10'000;

  // Opens or creates the file; an empty path keeps everything in memory (for tests).
  static base::Result<std::unique_ptr<LinkStore>> open(
      const std::filesystem::path& file, std::size_t rememberedIdentities = kRememberedIdentities);
  ~LinkStore();

  // Names this file; a re-created file has a new one.
  const std::string& generation() const { return generation_; }
  // The folder beside the file for the files of file transfers ("phone.sqlite" keeps "phone-files");
  // empty for a store in memory, which keeps no files.
  const std::filesystem::path& filesFolder() const { return filesFolder_; }

  // Queues a transfer and gives its sequence; one whose identity is queued already is not queued again
  // (the sequence given is the queued one's), since its receiver would take it once all the same.
  base::Result<std::int64_t> enqueueTransfer(const std::string& identity, const std::string& body);
  std::vector<QueuedTransfer> transfersAfter(std::int64_t sequence) const;
  // The identity of the transfer taken off the queue, if it was still there.
  std::optional<std::string> removeTransfer(std::int64_t sequence);
  std::size_t queuedTransferCount() const;

  base::Result<std::int64_t> enqueueFile(const QueuedFile& file);  // its sequence is given here
  std::vector<QueuedFile> queuedFiles() const;
  // The file taken off the queue, if it was still there.
  std::optional<QueuedFile> removeFile(std::int64_t sequence);

  // Whether what carries this identity was delivered here before (among the newest kept); and the record
  // that it was.
  bool wasDelivered(const std::string& identity) const;
  base::Status recordDelivered(const std::string& identity);

  base::Status saveSentContext(const std::string& body);
  std::optional<PendingContext> undeliveredContext() const;
  void markContextDelivered(std::int64_t version);

  void saveReceivedContext(const std::string& body, std::chrono::system_clock::time_point receivedAt);
  std::optional<ReceivedContext> receivedContext() const;

 private:
  LinkStore(sqlite3* db, std::size_t rememberedIdentities);
  // Opens a database file that exists (or one in memory) and sets it up.
  static base::Result<std::unique_ptr<LinkStore>> openDatabase(const std::string& name,
                                                               std::size_t rememberedIdentities);
  base::Status execute(const char* sql) const;
  base::Status migrateOldQueue();
  base::Status addReceiptTime();

  sqlite3* db_;
  std::size_t rememberedIdentities_;
  std::string generation_;
  std::filesystem::path filesFolder_;
  mutable std::mutex mutex_;
};

}  // namespace pellory::link
