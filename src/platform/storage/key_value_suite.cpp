#include "platform/storage/key_value_suite.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>

#include "platform/storage/private_files.h"

namespace pellory {
namespace {

constexpr const char* kSuiteFile = "values.sqlite";
// Long enough for any queue of writers of one device; a writer that holds the lock longer than
// this is stuck, and the caller hears so instead of waiting forever.
constexpr int kBusyTimeoutMilliseconds = 10000;

struct StatementDeleter {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

struct ConnectionDeleter {
  void operator()(sqlite3* connection) const { sqlite3_close_v2(connection); }
};
using Connection = std::unique_ptr<sqlite3, ConnectionDeleter>;

struct StoredValueView {
  StoredValue::Kind kind = StoredValue::Kind::Data;
  std::string_view bytes;
};

// Resets a statement when a use of it ends, however it ends.
class StatementUse {
 public:
  explicit StatementUse(sqlite3_stmt* statement) : statement_(statement) {}
  ~StatementUse() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
  }
  StatementUse(const StatementUse&) = delete;
  StatementUse& operator=(const StatementUse&) = delete;

 private:
  sqlite3_stmt* statement_;
};

class SqliteKeyValueSuite final : public KeyValueSuite {
 public:
  static Result<std::unique_ptr<KeyValueSuite>> open(const std::filesystem::path& file, SuiteOpening opening);

  Result<std::optional<StoredValue>> read(std::string_view key) const override {
    std::lock_guard lock(mutex_);
    return readLocked(key);
  }

  Status lend(std::string_view key, const Use& use) const override {
    std::lock_guard lock(mutex_);
    StatementUse statementUse(select_.get());
    Result<std::optional<StoredValueView>> value = selectLocked(key);
    if (!value) return value.error();
    // SQLite's own buffer, valid until the statement is reset: no second copy of a large value.
    if (value->has_value()) use((*value)->kind, (*value)->bytes);
    return Status::success();
  }

  Status write(std::string_view key, const StoredValue& value) override {
    std::lock_guard lock(mutex_);
    return writeLocked(key, value);
  }

  Status remove(std::string_view key) override {
    std::lock_guard lock(mutex_);
    StatementUse use(remove_.get());
    if (Status bound = bindKey(remove_.get(), key); !bound) return bound;
    return stepToEnd(remove_.get());
  }

  Status update(std::string_view key, const Change& change) override {
    std::lock_guard lock(mutex_);
    // IMMEDIATE takes the write lock before reading, so no other writer, in this process or
    // another, can slip in between our read and our write.
    if (Status begun = execute("BEGIN IMMEDIATE"); !begun) return begun;
    try {
      Result<std::optional<StoredValue>> current = readLocked(key);
      if (!current) return rollback(current.error());
      std::optional<StoredValue> next = change(*current);
      if (next) {
        if (Status written = writeLocked(key, *next); !written) return rollback(written.error());
      }
      if (Status committed = execute("COMMIT"); !committed) return rollback(committed.error());
      return Status::success();
    } catch (...) {
      (void)execute("ROLLBACK");
      throw;
    }
  }

 private:
  SqliteKeyValueSuite(Connection connection, std::filesystem::path file)
      : connection_(std::move(connection)), file_(std::move(file)) {}

  Status prepare();
  Status useWriteAheadLog();

  Error failure(std::string_view action) const {
    return Error{"app-group storage " + file_.string() + ": cannot " + std::string(action) + ": " +
                 sqlite3_errmsg(connection_.get())};
  }

  Status execute(const char* sql) {
    if (sqlite3_exec(connection_.get(), sql, nullptr, nullptr, nullptr) != SQLITE_OK) return failure(sql);
    return Status::success();
  }

  Status rollback(Error error) {
    (void)execute("ROLLBACK");
    return error;
  }

  Status bindKey(sqlite3_stmt* statement, std::string_view key) const {
    if (sqlite3_bind_text64(statement, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8) != SQLITE_OK) {
      return failure("bind a key");
    }
    return Status::success();
  }

  Status stepToEnd(sqlite3_stmt* statement) const {
    if (sqlite3_step(statement) != SQLITE_DONE) return failure("write");
    return Status::success();
  }

  // The value under the key as it sits in the select statement, which the caller resets.
  Result<std::optional<StoredValueView>> selectLocked(std::string_view key) const {
    if (Status bound = bindKey(select_.get(), key); !bound) return bound.error();
    int step = sqlite3_step(select_.get());
    if (step == SQLITE_DONE) return std::optional<StoredValueView>();
    if (step != SQLITE_ROW) return failure("read");
    StoredValueView value;
    value.kind =
        sqlite3_column_int(select_.get(), 0) == 1 ? StoredValue::Kind::Text : StoredValue::Kind::Data;
    const void* bytes = sqlite3_column_blob(select_.get(), 1);
    int size = sqlite3_column_bytes(select_.get(), 1);
    if (bytes != nullptr)
      value.bytes = std::string_view(static_cast<const char*>(bytes), static_cast<std::size_t>(size));
    return std::optional<StoredValueView>(value);
  }

  Result<std::optional<StoredValue>> readLocked(std::string_view key) const {
    StatementUse use(select_.get());
    Result<std::optional<StoredValueView>> value = selectLocked(key);
    if (!value) return value.error();
    if (!value->has_value()) return std::optional<StoredValue>();
    return std::optional<StoredValue>(StoredValue{(*value)->kind, std::string((*value)->bytes)});
  }

  Status writeLocked(std::string_view key, const StoredValue& value) {
    StatementUse use(upsert_.get());
    int kind = value.kind == StoredValue::Kind::Text ? 1 : 0;
    // A zero-length blob must still be bound as a blob, not as NULL, so the data pointer is never null.
    const char* bytes = value.bytes.empty() ? "" : value.bytes.data();
    if (!bindKey(upsert_.get(), key) || sqlite3_bind_int(upsert_.get(), 2, kind) != SQLITE_OK ||
        sqlite3_bind_blob64(upsert_.get(), 3, bytes, value.bytes.size(), SQLITE_STATIC) != SQLITE_OK) {
      return failure("bind a value");
    }
    return stepToEnd(upsert_.get());
  }

  mutable std::mutex mutex_;  // one connection serves one statement at a time
  Connection connection_;
  std::filesystem::path file_;
  Statement select_;
  Statement upsert_;
  Statement remove_;
};

Status SqliteKeyValueSuite::prepare() {
  sqlite3* db = connection_.get();
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, kBusyTimeoutMilliseconds);
  // Write-ahead logging: a commit is one append to the log, so a writer killed at any point leaves
  // the previous value or the new one, never a mix; readers do not block the writer.
  // Large pages for a new file (an existing one keeps its own): a snapshot of several megabytes then
  // spans about a hundred pages instead of over a thousand, and the log folds back into the file every
  // few writes rather than at every one. Measured on a 5.9 MB snapshot, a toggle's read–modify–write
  // drops from 3.3x to about 2.2x the time of decoding and encoding it.
  (void)execute("PRAGMA page_size=65536");
  if (Status mode = useWriteAheadLog(); !mode) return mode;
  if (Status sync = execute("PRAGMA synchronous=NORMAL"); !sync) return sync;
  // A page cache of a few large pages: a value spans its pages once per read, so a bigger cache only
  // keeps megabytes of a snapshot resident for the life of the process (the 2 MiB default did so in
  // every widget extension). A write that outgrows it spills its pages to the log early, which is safe.
  if (Status cache = execute("PRAGMA cache_size=-256"); !cache) return cache;
  // Fold the log back into the file every 16 MiB and trim it to that size, so that a suite of a few
  // snapshots does not keep a log of a thousand large pages.
  if (Status log = execute("PRAGMA wal_autocheckpoint=256; PRAGMA journal_size_limit=16777216"); !log)
    return log;
  // Inside an IMMEDIATE transaction, so that a second process making the table at the same time
  // waits for the first instead of failing.
  if (Status table = execute("BEGIN IMMEDIATE;"
                             "CREATE TABLE IF NOT EXISTS entries ("
                             " key TEXT PRIMARY KEY NOT NULL,"
                             " kind INTEGER NOT NULL CHECK (kind IN (0, 1)),"  // 0 data, 1 text
                             " value BLOB NOT NULL) WITHOUT ROWID;"
                             "COMMIT");
      !table) {
    return rollback(table.error());
  }
  const std::pair<Statement*, const char*> statements[] = {
      {&select_, "SELECT kind, value FROM entries WHERE key = ?1"},
      {&upsert_,
       "INSERT INTO entries (key, kind, value) VALUES (?1, ?2, ?3)"
       " ON CONFLICT (key) DO UPDATE SET kind = excluded.kind, value = excluded.value"},
      {&remove_, "DELETE FROM entries WHERE key = ?1"},
  };
  for (const auto& [statement, sql] : statements) {
    sqlite3_stmt* prepared = nullptr;
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &prepared, nullptr) != SQLITE_OK) {
      return failure("prepare a statement");
    }
    statement->reset(prepared);
  }
  return Status::success();
}

Status SqliteKeyValueSuite::useWriteAheadLog() {
  // Switching a new file to the log needs the file to itself and SQLite does not wait for that, so
  // a suite opened by two processes at once retries here for as long as it would wait for a lock.
  for (int waited = 0;; waited += 5) {
    std::string mode;
    int result = sqlite3_exec(
        connection_.get(), "PRAGMA journal_mode=WAL",
        [](void* out, int, char** values, char**) {
          *static_cast<std::string*>(out) = values[0] != nullptr ? values[0] : "";
          return 0;
        },
        &mode, nullptr);
    if (result == SQLITE_OK && mode == "wal") return Status::success();
    // A switch that another connection holds up either fails as busy or leaves the old mode.
    bool heldUp = (result & 0xff) == SQLITE_BUSY || result == SQLITE_OK;
    if (!heldUp || waited >= kBusyTimeoutMilliseconds) return failure("use a write-ahead log");
    sqlite3_sleep(5);
  }
}

Result<std::unique_ptr<KeyValueSuite>> SqliteKeyValueSuite::open(const std::filesystem::path& file,
                                                                 SuiteOpening opening) {
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW;
  if (opening == SuiteOpening::CreateWhenMissing) {
    if (Status made = makePrivateFolders(file.parent_path()); !made) return made.error();
    // Made here rather than by SQLite so that it is the owner's alone from the start; SQLite gives
    // its log files the same permissions.
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
      return Error{"app-group storage " + file.string() + ": cannot create: " + std::strerror(errno)};
    ::close(fd);
  } else if (::access(file.c_str(), F_OK) != 0) {
    return Error{"app-group storage " + file.string() + ": nothing was ever stored"};
  }
  sqlite3* raw = nullptr;
  int opened = sqlite3_open_v2(file.c_str(), &raw, flags, nullptr);
  Connection connection(raw);
  if (opened != SQLITE_OK) {
    return Error{"app-group storage " + file.string() +
                 ": cannot open: " + (raw != nullptr ? sqlite3_errmsg(raw) : sqlite3_errstr(opened))};
  }
  std::unique_ptr<SqliteKeyValueSuite> suite(new SqliteKeyValueSuite(std::move(connection), file));
  if (Status prepared = suite->prepare(); !prepared) return prepared.error();
  return std::unique_ptr<KeyValueSuite>(std::move(suite));
}

}  // namespace

Status KeyValueSuite::lend(std::string_view key, const Use& use) const {
  Result<std::optional<StoredValue>> value = read(key);
  if (!value) return value.error();
  if (value->has_value()) use((*value)->kind, (*value)->bytes);
  return Status::success();
}

Result<std::unique_ptr<KeyValueSuite>> openAppGroupSuite(const Device& device, const std::string& groupID,
                                                         SuiteOpening opening) {
  if (Status name = checkFolderName(groupID, "app-group identifier"); !name) return name.error();
  return SqliteKeyValueSuite::open(device.appGroupFolder(groupID) / kSuiteFile, opening);
}

std::optional<std::string> readData(const KeyValueSuite& suite, std::string_view key) {
  Result<std::optional<StoredValue>> value = suite.read(key);
  if (!value || !value->has_value() || (*value)->kind != StoredValue::Kind::Data) return std::nullopt;
  return std::move((*value)->bytes);
}

}  // namespace pellory
