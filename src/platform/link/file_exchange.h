#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/link/file_transfer_folder.h"
#include "platform/link/link_store.h"
#include "platform/link/session.h"

namespace pellory::link {

// The file transfers of one session, at both ends. The sender sends each connection the queued files in
// order, one at a time, in chunks that fit a frame, never more than a few chunks ahead of what the
// receiver has confirmed (so that a large file does not fill the connection's queue); the receiver writes
// the chunks in order to a held file, puts it in place whole and delivers it once, like user info, then
// acknowledges it, and the sender drops its copy. A file the receiver cannot take, or whose chunk does
// not start where the file so far ends, is refused with a code and the sender reports it and gives it up. A
// connection that drops takes its partial files with it; the sender starts the file again on the next
// connection. Runs on the session's link queue, except where a member says otherwise.
class FileExchange {
 public:
  struct Wiring {
    LinkStore* store = nullptr;
    std::function<bool(ConnectionID, const Dictionary&)> send;
    std::function<SessionDelegate*()> delegate;
    // Calls the delivery unless the identity was delivered before, then records it; false when the
    // delivery was not taken or the record could not be written.
    std::function<bool(const Identity&, const std::function<base::Status()>&)> deliverOnce;
  };

  explicit FileExchange(Wiring wiring);

  // Any thread. See Session::transferFile.
  std::optional<LinkError> transferFile(const std::filesystem::path& file, const Dictionary& metadata,
                                        const Identity& identity);
  std::vector<FileTransfer> outstanding() const;

  // Removes what a process that ended mid-transfer left in the folder.
  void sweep();
  void connected(ConnectionID connection);
  void disconnected(ConnectionID connection);
  // Sends what is queued to every connection that can take more.
  void sendQueued();
  void cancel(const Identity& identity);
  // Handles a frame of the file kinds; false when the frame is of another kind.
  bool handle(ConnectionID connection, const std::string& kind, const Dictionary& frame);

 private:
  struct Sending {
    LinkStore::QueuedFile file;
    std::ifstream content;
    std::int64_t size = 0;
    std::int64_t sent = 0;
    std::int64_t confirmed = 0;
    bool begun = false;
  };
  struct Outgoing {
    std::int64_t handledUpTo = 0;  // the sequence of the last file this connection was sent or skipped
    std::optional<Sending> sending;
  };
  struct Receiving {
    std::int64_t sequence;
    Identity identity;
    std::int64_t size;
    Dictionary metadata;
    HeldFile file;
  };

  void sendMore(ConnectionID connection);
  bool startNext(Outgoing& outgoing);
  // Takes the file off the queue and tells the delegate how it ended, if it was still queued; every
  // connection that was sending it moves on.
  void finish(std::int64_t sequence, const std::optional<LinkError>& error);
  void receiveChunk(ConnectionID connection, const Dictionary& frame);
  // Tells the sender that the file will not be taken, and this side's delegate too.
  // (The metadata is a copy: it may be the receiving state's own, which this ends.)
  void refuse(ConnectionID connection, std::int64_t sequence, const LinkError& error, Dictionary metadata);
  void deliver(ConnectionID connection, Receiving received);

  Wiring wiring_;
  std::optional<FileTransferFolder> folder_;
  std::string noFolder_;  // why there is no folder
  std::map<ConnectionID, Outgoing> outgoing_;
  std::map<ConnectionID, Receiving> incoming_;
};

}  // namespace pellory::link
