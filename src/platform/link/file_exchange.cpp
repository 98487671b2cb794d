#include "platform/link/file_exchange.h"

#include <algorithm>
#include <set>

namespace pellory::link {
namespace {

// The frames of file transfers.
namespace kind {
constexpr const char* file = "file";                  // identity, sequence, size, offset, body (data);
                                                      // metadata (binary plist) with the first chunk
constexpr const char* fileProgress = "fileProgress";  // sequence, received
constexpr const char* fileAck = "fileAck";            // sequence
constexpr const char* fileRefused = "fileRefused";    // sequence, code
}  // namespace kind

constexpr std::int64_t kChunk = 64 * 1024;
// Chunks sent ahead of the receiver's confirmation: well within a connection's queue, with room for the
// messages that go beside them.
constexpr std::int64_t kAhead = 4 * kChunk;

std::int64_t integerAt(const Dictionary& d, const std::string& key) {
  const auto* value = valueAt<std::int64_t>(d, key);
  return value ? *value : -1;
}

Dictionary metadataOf(const std::string& body) {
  auto decoded = decodeBinaryPlist(body);
  return decoded ? std::move(decoded).value() : Dictionary{};
}

FileTransfer transferOf(const LinkStore::QueuedFile& queued) {
  return {queued.identity, queued.file, metadataOf(queued.metadata)};
}

}  // namespace

FileExchange::FileExchange(Wiring wiring) : wiring_(std::move(wiring)) {
  const std::filesystem::path& folder = wiring_.store->filesFolder();
  if (folder.empty()) {
    noFolder_ = "this link keeps no files";
    return;
  }
  auto opened = FileTransferFolder::open(folder);
  if (opened) {
    folder_ = std::move(opened).value();
  } else {
    noFolder_ = opened.error().message;
  }
}

std::optional<LinkError> FileExchange::transferFile(const std::filesystem::path& file,
                                                    const Dictionary& metadata, const Identity& identity) {
  if (!folder_) return LinkError{ErrorCode::fileAccessDenied, noFolder_};
  auto metadataBody = payloadWireForm(metadata, kUserInfoLimit);
  if (auto* refused = std::get_if<LinkError>(&metadataBody)) {
    refused->detail = "the metadata" + (refused->detail.empty() ? "" : ": " + refused->detail);
    return *refused;
  }
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error))
    return LinkError{ErrorCode::fileAccessDenied, file.string() + " is not a file"};
  if (std::filesystem::file_size(file, error) > kFileTransferLimit || error) {
    return error ? LinkError{ErrorCode::fileAccessDenied, file.string() + ": " + error.message()}
                 : LinkError{ErrorCode::payloadTooLarge, file.string() + " is over 64 MiB"};
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) return LinkError{ErrorCode::fileAccessDenied, "cannot read " + file.string()};
  auto copy = folder_->begin(FileTransferFolder::Direction::outgoing);
  if (!copy) return LinkError{ErrorCode::insufficientSpace, copy.error().message};
  std::string chunk(kChunk, '\0');
  while (in) {
    in.read(chunk.data(), kChunk);
    const auto got = static_cast<std::size_t>(in.gcount());
    if (copy->size() + got > kFileTransferLimit)
      return LinkError{ErrorCode::payloadTooLarge, file.string() + " grew over 64 MiB"};
    if (auto written = copy->append(std::string_view(chunk.data(), got)); !written)
      return LinkError{ErrorCode::insufficientSpace, written.error().message};
  }
  if (in.bad()) return LinkError{ErrorCode::fileAccessDenied, "cannot read " + file.string()};
  auto placed = copy->place();
  if (!placed) return LinkError{ErrorCode::insufficientSpace, placed.error().message};
  // The copy stays held until it is queued, so that no sweep takes it for one left behind.
  if (auto queued = wiring_.store->enqueueFile({0, identity, *placed, std::get<std::string>(metadataBody)});
      !queued) {
    std::filesystem::remove(*placed, error);
    return LinkError{ErrorCode::insufficientSpace, queued.error().message};
  }
  return std::nullopt;
}

std::vector<FileTransfer> FileExchange::outstanding() const {
  std::vector<FileTransfer> transfers;
  for (const auto& queued : wiring_.store->queuedFiles()) transfers.push_back(transferOf(queued));
  return transfers;
}

void FileExchange::sweep() {
  if (!folder_) return;
  std::set<std::filesystem::path> queued;
  for (const auto& file : wiring_.store->queuedFiles()) queued.insert(file.file);
  folder_->sweep(queued);
}

void FileExchange::connected(ConnectionID connection) {
  outgoing_.try_emplace(connection);
  sendMore(connection);
}

void FileExchange::disconnected(ConnectionID connection) {
  outgoing_.erase(connection);
  incoming_.erase(connection);
}

void FileExchange::sendQueued() {
  for (const auto& [connection, state] : outgoing_) sendMore(connection);
}

void FileExchange::cancel(const Identity& identity) {
  for (const auto& queued : wiring_.store->queuedFiles()) {
    if (queued.identity != identity) continue;
    if (auto removed = wiring_.store->removeFile(queued.sequence)) {
      std::error_code ignored;
      std::filesystem::remove(removed->file, ignored);
    }
    for (auto& [connection, outgoing] : outgoing_) {
      if (outgoing.sending && outgoing.sending->file.sequence == queued.sequence) outgoing.sending.reset();
    }
  }
  sendQueued();
}

bool FileExchange::startNext(Outgoing& outgoing) {
  for (auto& queued : wiring_.store->queuedFiles()) {
    if (queued.sequence <= outgoing.handledUpTo) continue;
    outgoing.handledUpTo = queued.sequence;
    std::ifstream content(queued.file, std::ios::binary | std::ios::ate);
    if (!content) {
      finish(queued.sequence, LinkError{ErrorCode::fileAccessDenied, "the link's copy of the file is gone"});
      continue;
    }
    const auto size = static_cast<std::int64_t>(content.tellg());
    content.seekg(0);
    outgoing.sending = Sending{std::move(queued), std::move(content), size};
    return true;
  }
  return false;
}

void FileExchange::sendMore(ConnectionID connection) {
  auto found = outgoing_.find(connection);
  if (found == outgoing_.end()) return;
  Outgoing& outgoing = found->second;
  if (!outgoing.sending && !startNext(outgoing)) return;
  Sending& sending = *outgoing.sending;
  std::string chunk;
  while ((!sending.begun || sending.sent < sending.size) && sending.sent - sending.confirmed < kAhead) {
    chunk.resize(static_cast<std::size_t>(std::min(kChunk, sending.size - sending.sent)));
    if (!sending.content.read(chunk.data(), static_cast<std::streamsize>(chunk.size()))) {
      const std::int64_t sequence = sending.file.sequence;
      outgoing.sending.reset();
      finish(sequence, LinkError{ErrorCode::fileAccessDenied, "the link's copy of the file cannot be read"});
      return sendMore(connection);
    }
    Dictionary frame{{"kind", kind::file},
                     {"identity", sending.file.identity},
                     {"sequence", sending.file.sequence},
                     {"size", sending.size},
                     {"offset", sending.sent},
                     {"body", Data{chunk}}};
    if (!sending.begun) frame.emplace("metadata", Data{sending.file.metadata});
    if (!wiring_.send(connection, frame)) return;
    sending.sent += static_cast<std::int64_t>(chunk.size());
    sending.begun = true;
  }
}

void FileExchange::finish(std::int64_t sequence, const std::optional<LinkError>& error) {
  for (auto& [connection, outgoing] : outgoing_) {
    if (outgoing.sending && outgoing.sending->file.sequence == sequence) outgoing.sending.reset();
  }
  auto removed = wiring_.store->removeFile(sequence);
  if (!removed) return;
  std::error_code ignored;
  std::filesystem::remove(removed->file, ignored);
  if (auto* delegate = wiring_.delegate()) delegate->didFinishFileTransfer(transferOf(*removed), error);
}

bool FileExchange::handle(ConnectionID connection, const std::string& frameKind, const Dictionary& frame) {
  const std::int64_t sequence = integerAt(frame, "sequence");
  if (frameKind == kind::file) {
    receiveChunk(connection, frame);
  } else if (frameKind == kind::fileProgress) {
    auto found = outgoing_.find(connection);
    if (found == outgoing_.end() || !found->second.sending ||
        found->second.sending->file.sequence != sequence)
      return true;
    Sending& sending = *found->second.sending;
    sending.confirmed = std::clamp(integerAt(frame, "received"), sending.confirmed, sending.sent);
    sendMore(connection);
  } else if (frameKind == kind::fileAck || frameKind == kind::fileRefused) {
    std::optional<LinkError> error;
    if (frameKind == kind::fileRefused)
      error = LinkError{static_cast<ErrorCode>(integerAt(frame, "code")), "the peer refused the file"};
    finish(sequence, error);
    sendQueued();
  } else {
    return false;
  }
  return true;
}

void FileExchange::refuse(ConnectionID connection, std::int64_t sequence, const LinkError& error,
                          Dictionary metadata) {
  incoming_.erase(connection);
  wiring_.send(connection, {{"kind", kind::fileRefused}, {"sequence", sequence}, {"code", int(error.code)}});
  if (auto* delegate = wiring_.delegate()) delegate->didRefuseFile(metadata, error);
}

void FileExchange::receiveChunk(ConnectionID connection, const Dictionary& frame) {
  const auto* identity = valueAt<std::string>(frame, "identity");
  const auto* body = valueAt<Data>(frame, "body");
  const std::int64_t sequence = integerAt(frame, "sequence");
  const std::int64_t size = integerAt(frame, "size");
  const std::int64_t offset = integerAt(frame, "offset");
  if (!identity || !body || sequence < 0 || size < 0 || offset < 0) return;
  if (offset == 0) {
    // A new file; whatever this connection was receiving before was given up by its sender.
    incoming_.erase(connection);
    if (wiring_.store->wasDelivered(*identity)) {
      wiring_.send(connection, {{"kind", kind::fileAck}, {"sequence", sequence}});
      return;
    }
    const auto* metadata = valueAt<Data>(frame, "metadata");
    auto decoded = metadata ? decodeBinaryPlist(metadata->bytes) : base::Error{"no metadata"};
    if (!decoded)
      return refuse(connection, sequence, {ErrorCode::payloadUnsupportedTypes, decoded.error().message}, {});
    if (static_cast<std::uint64_t>(size) > kFileTransferLimit)
      return refuse(connection, sequence, {ErrorCode::payloadTooLarge, "a file over 64 MiB"}, *decoded);
    // With no delegate to take it (a process setting up or going away) the file is not taken: its sender
    // keeps it and sends it again on the next connection.
    if (!wiring_.delegate()) return;
    if (!folder_) return refuse(connection, sequence, {ErrorCode::fileAccessDenied, noFolder_}, *decoded);
    auto held = folder_->begin(FileTransferFolder::Direction::incoming);
    if (!held)
      return refuse(connection, sequence, {ErrorCode::insufficientSpace, held.error().message}, *decoded);
    incoming_.emplace(connection, Receiving{sequence, *identity, size, std::move(decoded).value(),
                                            std::move(held).value()});
  }
  auto found = incoming_.find(connection);
  // Chunks of a file this connection is not receiving (its sender gave it up, or it was refused here) are
  // dropped.
  if (found == incoming_.end() || found->second.sequence != sequence) return;
  Receiving& receiving = found->second;
  // A chunk that does not start where the file so far ends would put its bytes in the wrong place: the
  // file is refused, and comes only when it is sent again from its start.
  if (static_cast<std::int64_t>(receiving.file.size()) != offset) {
    return refuse(connection, sequence, {ErrorCode::invalidParameter, "a chunk out of order"},
                  receiving.metadata);
  }
  if (offset + static_cast<std::int64_t>(body->bytes.size()) > receiving.size) {
    return refuse(connection, sequence, {ErrorCode::invalidParameter, "more bytes than the file's size"},
                  receiving.metadata);
  }
  if (auto appended = receiving.file.append(body->bytes); !appended) {
    return refuse(connection, sequence, {ErrorCode::insufficientSpace, appended.error().message},
                  receiving.metadata);
  }
  const auto received = static_cast<std::int64_t>(receiving.file.size());
  if (received < receiving.size) {
    wiring_.send(connection, {{"kind", kind::fileProgress}, {"sequence", sequence}, {"received", received}});
    return;
  }
  Receiving whole = std::move(receiving);
  incoming_.erase(found);
  deliver(connection, std::move(whole));
}

void FileExchange::deliver(ConnectionID connection, Receiving received) {
  auto placed = received.file.place();
  if (!placed) {
    return refuse(connection, received.sequence, {ErrorCode::insufficientSpace, placed.error().message},
                  received.metadata);
  }
  SessionDelegate* delegate = wiring_.delegate();
  std::error_code ignored;
  if (!delegate) {
    // As at its first chunk: left to its sender for the next connection.
    std::filesystem::remove(*placed, ignored);
    return;
  }
  const bool recorded = wiring_.deliverOnce(received.identity, [&] {
    return delegate->didReceiveIdentifiedFile(SessionFile{*placed, received.metadata}, received.identity);
  });
  std::filesystem::remove(*placed, ignored);
  // Without the record the sender hears of no delivery and sends the file again.
  if (recorded) wiring_.send(connection, {{"kind", kind::fileAck}, {"sequence", received.sequence}});
}

}  // namespace pellory::link
