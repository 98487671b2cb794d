#include "platform/link/link_store.h"

#include <sqlite3.h>

#include <random>

#include "platform/storage/database_file_opening.h"

namespace pellory::link {
namespace {

// One prepared statement; values are always bound, never spliced into the SQL text.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& bind(int index, std::int64_t value) {
    sqlite3_bind_int64(stmt_, index, value);
    return *this;
  }
  Statement& bind(int index, const std::string& value) {
    sqlite3_bind_blob(stmt_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    return *this;
  }
  // SQLITE_ROW or SQLITE_DONE on success.
  int step() { return stmt_ ? sqlite3_step(stmt_) : SQLITE_ERROR; }
  std::int64_t integer(int column) const { return sqlite3_column_int64(stmt_, column); }
  std::string blob(int column) const {
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt_, column));
    return std::string(bytes ? bytes : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace

std::string randomToken() {
  std::random_device device;
  std::string text;
  for (int i = 0; i < 4; ++i) {
    char part[9];
    std::snprintf(part, sizeof part, "%08x", device());
    text += part;
  }
  return text;
}

namespace {

constexpr const char* kSchema = R"(
  CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value BLOB NOT NULL);
  CREATE TABLE IF NOT EXISTS transfers(sequence INTEGER PRIMARY KEY AUTOINCREMENT, identity BLOB NOT NULL,
                                       body BLOB NOT NULL);
  CREATE INDEX IF NOT EXISTS transfers_by_identity ON transfers(identity);
  CREATE TABLE IF NOT EXISTS files(sequence INTEGER PRIMARY KEY AUTOINCREMENT, identity BLOB NOT NULL,
                                   file BLOB NOT NULL, metadata BLOB NOT NULL);
  CREATE TABLE IF NOT EXISTS delivered(identity BLOB PRIMARY KEY);
  CREATE TABLE IF NOT EXISTS context(direction TEXT PRIMARY KEY, body BLOB NOT NULL,
                                     version INTEGER NOT NULL, delivered INTEGER NOT NULL);
)";

using Milliseconds = std::chrono::duration<std::int64_t, std::milli>;

}  // namespace

LinkStore::LinkStore(sqlite3* db, std::size_t rememberedIdentities)
    : db_(db), rememberedIdentities_(rememberedIdentities) {}

LinkStore::~LinkStore() {
  sqlite3_close(db_);
}

base::Status LinkStore::execute(const char* sql) const {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    base::Error error{std::string("link store: ") + (message ? message : sqlite3_errmsg(db_))};
    sqlite3_free(message);
    return error;
  }
  return {};
}

base::Result<std::unique_ptr<LinkStore>> LinkStore::open(const std::filesystem::path& file,
                                                         std::size_t rememberedIdentities) {
  if (file.empty()) return openDatabase(":memory:", rememberedIdentities);
  // A new file is made whole before any process opens it, owner-only from the start so that its logs
  // are too; the folder beside it is named after it, never after the temporary name it was made under.
  auto opening = storage::DatabaseFileOpening::begin(
      file,
      [rememberedIdentities](const std::filesystem::path& temporary) -> base::Status {
        auto made = openDatabase(temporary.string(), rememberedIdentities);
        if (!made) return made.error();
        return {};
      },
      file.parent_path());
  if (!opening) return opening.error();
  auto store = openDatabase(file.string(), rememberedIdentities);
  if (!store) return store;
  (*store)->filesFolder_ = file.parent_path() / (file.stem().string() + "-files");
  opening->succeeded();
  return store;
}

base::Result<std::unique_ptr<LinkStore>> LinkStore::openDatabase(const std::string& name,
                                                                 std::size_t rememberedIdentities) {
  const bool inMemory = name == ":memory:";
  sqlite3* db = nullptr;
  // A file on disk is there already (made whole by open): one that went meanwhile is not made again here.
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW | (inMemory ? SQLITE_OPEN_CREATE : 0);
  if (sqlite3_open_v2(name.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    base::Error error{"cannot open the link store " + name + ": " +
                      (db ? sqlite3_errmsg(db) : "out of memory")};
    sqlite3_close(db);
    return error;
  }
  sqlite3_busy_timeout(db, 5000);
  std::unique_ptr<LinkStore> store(new LinkStore(db, rememberedIdentities));
  // Every record survives the process being killed; several processes share the file.
  if (!inMemory) {
    if (auto status = store->execute("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL"); !status)
      return status.error();
  }
  if (auto status = store->execute(kSchema); !status) return status.error();
  if (auto added = store->addReceiptTime(); !added) return added.error();

  // The generation is made once, when the file is new.
  Statement select(db, "SELECT value FROM meta WHERE key = 'generation'");
  if (select.step() == SQLITE_ROW) {
    store->generation_ = select.blob(0);
  } else {
    // A file of an older version that lacks one; a racing process may make it first.
    Statement insert(db, "INSERT OR IGNORE INTO meta(key, value) VALUES('generation', ?)");
    insert.bind(1, randomToken()).step();
    Statement again(db, "SELECT value FROM meta WHERE key = 'generation'");
    if (again.step() != SQLITE_ROW) return base::Error{"link store: no queue generation"};
    store->generation_ = again.blob(0);
  }
  if (auto migrated = store->migrateOldQueue(); !migrated) return migrated.error();
  return store;
}

// A file written before transfers had identities keeps its queue: each waiting transfer is named by the
// file's generation and its sequence.
base::Status LinkStore::migrateOldQueue() {
  Statement exists(db_, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'outbox'");
  if (exists.step() != SQLITE_ROW) return {};
  if (auto begun = execute("BEGIN IMMEDIATE"); !begun) return begun;
  Statement copy(db_,
                 "INSERT INTO transfers(sequence, identity, body) "
                 "SELECT sequence, CAST(? || ':' || sequence AS BLOB), body FROM outbox");
  if (copy.bind(1, generation_).step() != SQLITE_DONE) {
    (void)execute("ROLLBACK");
    return base::Error{std::string("link store: ") + sqlite3_errmsg(db_)};
  }
  if (auto dropped = execute("DROP TABLE outbox; DROP TABLE IF EXISTS inbound"); !dropped) {
    (void)execute("ROLLBACK");
    return dropped;
  }
  return execute("COMMIT");
}

// A file written before received contexts were stamped gains the column; its context has no time.
base::Status LinkStore::addReceiptTime() {
  Statement exists(db_, "SELECT 1 FROM pragma_table_info('context') WHERE name = 'received_at'");
  if (exists.step() == SQLITE_ROW) return {};
  const base::Status added = execute("ALTER TABLE context ADD COLUMN received_at INTEGER");
  // A process that opened the same file at the same moment may have added it first.
  Statement again(db_, "SELECT 1 FROM pragma_table_info('context') WHERE name = 'received_at'");
  return again.step() == SQLITE_ROW ? base::Status{} : added;
}

base::Result<std::int64_t> LinkStore::enqueueTransfer(const std::string& identity, const std::string& body) {
  std::lock_guard lock(mutex_);
  // One transaction, so that no other process takes the queued one off or queues the same in between.
  if (auto begun = execute("BEGIN IMMEDIATE"); !begun) return begun.error();
  const auto failed = [this] {
    base::Error error{std::string("link store: ") + sqlite3_errmsg(db_)};
    (void)execute("ROLLBACK");
    return error;
  };
  std::int64_t sequence = 0;
  {
    Statement queued(db_, "SELECT sequence FROM transfers WHERE identity = ?");
    if (const int found = queued.bind(1, identity).step(); found == SQLITE_ROW) {
      sequence = queued.integer(0);
    } else if (found != SQLITE_DONE) {
      return failed();
    }
  }
  if (sequence == 0) {
    Statement insert(db_, "INSERT INTO transfers(identity, body) VALUES(?, ?)");
    if (insert.bind(1, identity).bind(2, body).step() != SQLITE_DONE) return failed();
    sequence = static_cast<std::int64_t>(sqlite3_last_insert_rowid(db_));
  }
  if (auto committed = execute("COMMIT"); !committed) {
    (void)execute("ROLLBACK");
    return committed.error();
  }
  return sequence;
}

std::vector<LinkStore::QueuedTransfer> LinkStore::transfersAfter(std::int64_t sequence) const {
  std::lock_guard lock(mutex_);
  Statement select(db_,
                   "SELECT sequence, identity, body FROM transfers WHERE sequence > ? ORDER BY sequence");
  select.bind(1, sequence);
  std::vector<QueuedTransfer> transfers;
  while (select.step() == SQLITE_ROW)
    transfers.push_back({select.integer(0), select.blob(1), select.blob(2)});
  return transfers;
}

std::optional<std::string> LinkStore::removeTransfer(std::int64_t sequence) {
  std::lock_guard lock(mutex_);
  Statement remove(db_, "DELETE FROM transfers WHERE sequence = ? RETURNING identity");
  if (remove.bind(1, sequence).step() != SQLITE_ROW) return std::nullopt;
  return remove.blob(0);
}

std::size_t LinkStore::queuedTransferCount() const {
  std::lock_guard lock(mutex_);
  Statement count(db_, "SELECT COUNT(*) FROM transfers");
  return count.step() == SQLITE_ROW ? static_cast<std::size_t>(count.integer(0)) : 0;
}

base::Result<std::int64_t> LinkStore::enqueueFile(const QueuedFile& file) {
  std::lock_guard lock(mutex_);
  Statement insert(db_, "INSERT INTO files(identity, file, metadata) VALUES(?, ?, ?)");
  if (insert.bind(1, file.identity).bind(2, file.file.string()).bind(3, file.metadata).step() != SQLITE_DONE)
    return base::Error{std::string("link store: ") + sqlite3_errmsg(db_)};
  return static_cast<std::int64_t>(sqlite3_last_insert_rowid(db_));
}

std::vector<LinkStore::QueuedFile> LinkStore::queuedFiles() const {
  std::lock_guard lock(mutex_);
  Statement select(db_, "SELECT sequence, identity, file, metadata FROM files ORDER BY sequence");
  std::vector<QueuedFile> files;
  while (select.step() == SQLITE_ROW)
    files.push_back({select.integer(0), select.blob(1), select.blob(2), select.blob(3)});
  return files;
}

std::optional<LinkStore::QueuedFile> LinkStore::removeFile(std::int64_t sequence) {
  std::lock_guard lock(mutex_);
  Statement remove(db_, "DELETE FROM files WHERE sequence = ? RETURNING identity, file, metadata");
  if (remove.bind(1, sequence).step() != SQLITE_ROW) return std::nullopt;
  return QueuedFile{sequence, remove.blob(0), remove.blob(1), remove.blob(2)};
}

bool LinkStore::wasDelivered(const std::string& identity) const {
  std::lock_guard lock(mutex_);
  Statement select(db_, "SELECT 1 FROM delivered WHERE identity = ?");
  return select.bind(1, identity).step() == SQLITE_ROW;
}

base::Status LinkStore::recordDelivered(const std::string& identity) {
  std::lock_guard lock(mutex_);
  Statement insert(db_, "INSERT OR IGNORE INTO delivered(identity) VALUES(?)");
  if (insert.bind(1, identity).step() != SQLITE_DONE)
    return base::Error{std::string("link store: ") + sqlite3_errmsg(db_)};
  if (sqlite3_changes(db_) == 0) return {};
  // Rows are numbered in the order they came: those beyond the newest kept go. The record above stands
  // either way; a forgetting that fails only leaves more rows for the next one.
  Statement forget(db_, "DELETE FROM delivered WHERE rowid <= ?");
  const auto newest = static_cast<std::int64_t>(sqlite3_last_insert_rowid(db_));
  (void)forget.bind(1, newest - static_cast<std::int64_t>(rememberedIdentities_)).step();
  return {};
}

base::Status LinkStore::saveSentContext(const std::string& body) {
  std::lock_guard lock(mutex_);
  Statement upsert(db_,
                   "INSERT INTO context(direction, body, version, delivered) VALUES('sent', ?, 1, 0) "
                   "ON CONFLICT(direction) DO UPDATE SET body = excluded.body, version = version + 1, "
                   "delivered = 0");
  if (upsert.bind(1, body).step() != SQLITE_DONE)
    return base::Error{std::string("link store: ") + sqlite3_errmsg(db_)};
  return {};
}

std::optional<LinkStore::PendingContext> LinkStore::undeliveredContext() const {
  std::lock_guard lock(mutex_);
  Statement select(db_, "SELECT version, body FROM context WHERE direction = 'sent' AND delivered = 0");
  if (select.step() != SQLITE_ROW) return std::nullopt;
  return PendingContext{select.integer(0), select.blob(1)};
}

void LinkStore::markContextDelivered(std::int64_t version) {
  std::lock_guard lock(mutex_);
  Statement update(db_, "UPDATE context SET delivered = 1 WHERE direction = 'sent' AND version = ?");
  update.bind(1, version).step();
}

void LinkStore::saveReceivedContext(const std::string& body,
                                    std::chrono::system_clock::time_point receivedAt) {
  std::lock_guard lock(mutex_);
  Statement upsert(db_,
                   "INSERT OR REPLACE INTO context(direction, body, version, delivered, received_at) "
                   "VALUES('received', ?, 0, 1, ?)");
  upsert.bind(1, body).bind(2,
                            std::chrono::duration_cast<Milliseconds>(receivedAt.time_since_epoch()).count());
  upsert.step();
}

std::optional<LinkStore::ReceivedContext> LinkStore::receivedContext() const {
  std::lock_guard lock(mutex_);
  Statement select(
      db_, "SELECT body, received_at IS NOT NULL, received_at FROM context WHERE direction = 'received'");
  if (select.step() != SQLITE_ROW) return std::nullopt;
  ReceivedContext context{select.blob(0), std::nullopt};
  if (select.integer(1) != 0)
    context.receivedAt = std::chrono::system_clock::time_point(Milliseconds(select.integer(2)));
  return context;
}

}  // namespace pellory::link
