#include "platform/storage/key_value_suite.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <vector>

#include "platform/storage/database_file_opening.h"
#include "platform/storage/private_files.h"

namespace pellory::storage {
namespace {

constexpr const char* kSuiteFile = "values.sqlite";
constexpr const char* kTable = "suite_values";
// Long enough for any queue of writers of one device; a writer that holds the lock longer than
// this is stuck, and the caller hears so instead of waiting forever.
constexpr int kBusyTimeoutMilliseconds = 10000;
// Once the write-ahead log holds this much it is folded back into the file and cut to nothing, right
// after the commit that grew it. A snapshot of several megabytes then leaves no log behind its write:
// a log that only grows fills the device and makes every process that opens the suite read all of it.
constexpr std::int64_t kLogLimitBytes = std::int64_t{1} << 20;
// How long folding the log waits for the other connections of the suite; a fold that cannot finish in
// that time is left to the next writer or opener, the committed value being safe in the log meanwhile.
constexpr int kFoldWaitMilliseconds = 250;

struct StatementDeleter {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

struct ConnectionDeleter {
  void operator()(sqlite3* connection) const { sqlite3_close_v2(connection); }
};
using Connection = std::unique_ptr<sqlite3, ConnectionDeleter>;

struct BlobDeleter {
  void operator()(sqlite3_blob* blob) const { sqlite3_blob_close(blob); }
};
using Blob = std::unique_ptr<sqlite3_blob, BlobDeleter>;

// The bytes of a value read from its pages as they are asked for.
class BlobByteSource final : public base::ByteSource {
 public:
  BlobByteSource(sqlite3_blob* blob, std::size_t size) : blob_(blob), size_(size) {}
  std::size_t size() const override { return size_; }
  std::size_t read(std::span<char> out) override {
    const std::size_t count = std::min({out.size(), size_ - next_, std::size_t{INT_MAX}});
    if (failed_ || count == 0) return 0;
    if (sqlite3_blob_read(blob_, out.data(), static_cast<int>(count), static_cast<int>(next_)) != SQLITE_OK) {
      failed_ = true;
      return 0;
    }
    next_ += count;
    return count;
  }
  bool failed() const { return failed_; }

 private:
  sqlite3_blob* blob_;
  std::size_t size_;
  std::size_t next_ = 0;
  bool failed_ = false;
};

// A stream buffer that writes what it is given into a value's pages, in order from the start; it keeps
// no bytes of its own, and a write that fails or runs past the value's end fails the stream.
class BlobWriteBuffer final : public std::streambuf {
 public:
  BlobWriteBuffer(sqlite3_blob* blob, std::size_t size) : blob_(blob), size_(size) {}
  std::size_t written() const { return next_; }
  bool failed() const { return failed_; }

 protected:
  std::streamsize xsputn(const char* bytes, std::streamsize count) override {
    const auto wanted = static_cast<std::size_t>(count);
    if (failed_ || wanted > size_ - next_ || wanted > std::size_t{INT_MAX} ||
        (wanted > 0 &&
         sqlite3_blob_write(blob_, bytes, static_cast<int>(wanted), static_cast<int>(next_)) != SQLITE_OK)) {
      failed_ = true;
      return 0;
    }
    next_ += wanted;
    return count;
  }
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
  }

 private:
  sqlite3_blob* blob_;
  std::size_t size_;
  std::size_t next_ = 0;
  bool failed_ = false;
};

// A piecewise value whose writer made another number of bytes than its size said: a fault of the
// writer, so nothing is stored.
base::Error miscountedValue(const std::string& suite, std::size_t size, std::size_t written) {
  return base::Error{suite + ": cannot write: " + std::to_string(written) +
                     " bytes were made of a value of " + std::to_string(size)};
}

// Where the value of a key sits and what it holds, found without touching the value's own pages.
struct StoredRow {
  sqlite3_int64 rowid = 0;
  StoredValue::Kind kind = StoredValue::Kind::Data;
  std::size_t size = 0;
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
  // privateFrom: the device folder, from which on every folder must be the user's alone.
  static base::Result<std::unique_ptr<KeyValueSuite>> open(const std::filesystem::path& file,
                                                           const std::filesystem::path& privateFrom,
                                                           SuiteOpening opening);

  base::Result<std::optional<StoredValue>> read(std::string_view key) const override {
    std::lock_guard lock(mutex_);
    return readingConsistently([&] { return readLocked(key); });
  }

  base::Status stream(std::string_view key, const StreamUse& use) const override {
    std::lock_guard lock(mutex_);
    return readingConsistently([&]() -> base::Status {
      base::Result<std::optional<StoredRow>> row = findLocked(key);
      if (!row) return row.error();
      if (!row->has_value()) return base::Status::success();
      base::Result<Blob> blob = openValueLocked(**row);
      if (!blob) return blob.error();
      BlobByteSource bytes(blob->get(), (*row)->size);
      use((*row)->kind, bytes);
      if (bytes.failed()) return failure("read");
      return base::Status::success();
    });
  }

  base::Status write(std::string_view key, const StoredValue& value) override {
    std::lock_guard lock(mutex_);
    return writeLocked(key, value);
  }

  base::Status writeTogether(std::span<const KeyedValue> values) override {
    std::lock_guard lock(mutex_);
    return inTransaction([&] { return writeAllLocked(values); });
  }

  // The large value's row is made at its size and written into piece by piece, as updatePiecewise writes.
  base::Status writeTogetherPiecewise(const KeyedPiecewiseValue& large,
                                      std::span<const KeyedValue> values) override {
    std::lock_guard lock(mutex_);
    return inTransaction([&]() -> base::Status {
      if (base::Status written = writePiecewiseLocked(large.key, large.value); !written) return written;
      return writeAllLocked(values);
    });
  }

  base::Status remove(std::string_view key) override {
    std::lock_guard lock(mutex_);
    StatementUse use(remove_.get());
    if (base::Status bound = bindKey(remove_.get(), key); !bound) return bound;
    return stepToEnd(remove_.get());
  }

  base::Status update(std::string_view key, const Change& change) override {
    std::lock_guard lock(mutex_);
    return inTransaction([&]() -> base::Status {
      base::Result<std::optional<StoredValue>> current = readLocked(key);
      if (!current) return current.error();
      std::optional<StoredValue> next = change(std::move(current).value());
      return next ? writeLocked(key, *next) : base::Status::success();
    });
  }

  // The new value's row is made at its final size, filled with zeros that take no memory, and written
  // into piece by piece: neither value is ever whole in memory, and the commit at the end makes the
  // change one step, as update's is.
  base::Status updatePiecewise(std::string_view key, const PiecewiseChange& change) override {
    std::lock_guard lock(mutex_);
    return inTransaction([&]() -> base::Status {
      std::optional<PiecewiseValue> next;
      {
        base::Result<std::optional<StoredRow>> row = findLocked(key);
        if (!row) return row.error();
        Blob blob;
        std::optional<BlobByteSource> bytes;
        std::optional<ValueBeingRead> handed;
        if (row->has_value()) {
          base::Result<Blob> opened = openValueLocked(**row);
          if (!opened) return opened.error();
          blob = std::move(opened).value();
          handed.emplace(ValueBeingRead{(*row)->kind, bytes.emplace(blob.get(), (*row)->size)});
        }
        next = change(handed);
        if (bytes && bytes->failed()) return failure("read");
      }
      return next ? writePiecewiseLocked(key, *next) : base::Status::success();
    });
  }

 private:
  SqliteKeyValueSuite(Connection connection, std::filesystem::path file)
      : connection_(std::move(connection)), file_(std::move(file)) {}

  // Opens the suite's database file, which exists, and sets it up.
  static base::Result<std::unique_ptr<SqliteKeyValueSuite>> openFile(const std::filesystem::path& file);
  base::Status prepare();
  base::Status makeTable();
  base::Status useWriteAheadLog();
  void keepLogShort();
  void foldLog();

  base::Error failure(std::string_view action) const {
    const int code = sqlite3_extended_errcode(connection_.get()) & 0xff;
    return base::Error{
        "app-group storage " + file_.string() + ": cannot " + std::string(action) + ": " +
            sqlite3_errmsg(connection_.get()),
        code == SQLITE_BUSY || code == SQLITE_LOCKED || code == SQLITE_FULL || code == SQLITE_IOERR};
  }

  base::Status execute(const char* sql) const {
    if (sqlite3_exec(connection_.get(), sql, nullptr, nullptr, nullptr) != SQLITE_OK) return failure(sql);
    return base::Status::success();
  }

  // Runs `body` in one write transaction, taken before it reads (IMMEDIATE), so no other writer, in this
  // process or another, can slip in between: committed when it succeeds, rolled back when it fails (its
  // error returned) or throws. Called with the mutex held.
  base::Status inTransaction(const std::function<base::Status()>& body) {
    if (base::Status begun = execute("BEGIN IMMEDIATE"); !begun) return begun;
    try {
      if (base::Status done = body(); !done) return rollback(done.error());
      if (base::Status committed = execute("COMMIT"); !committed) return rollback(committed.error());
      return base::Status::success();
    } catch (...) {
      (void)execute("ROLLBACK");
      throw;
    }
  }

  base::Status writeAllLocked(std::span<const KeyedValue> values) {
    for (const KeyedValue& keyed : values) {
      if (base::Status written = writeLocked(keyed.key, keyed.value); !written) return written;
    }
    return base::Status::success();
  }

  base::Status rollback(base::Error error) const {
    (void)execute("ROLLBACK");
    return error;
  }

  base::Status bindKey(sqlite3_stmt* statement, std::string_view key) const {
    if (sqlite3_bind_text64(statement, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8) != SQLITE_OK) {
      return failure("bind a key");
    }
    return base::Status::success();
  }

  base::Status stepToEnd(sqlite3_stmt* statement) const {
    if (sqlite3_step(statement) != SQLITE_DONE) return failure("write");
    return base::Status::success();
  }

  // Runs `body` in one read transaction, so that the row it finds and the value it reads belong to
  // the same state of the suite, whatever other connections write in between.
  template <class Body>
  auto readingConsistently(const Body& body) const -> decltype(body()) {
    if (base::Status begun = execute("BEGIN"); !begun) return begun.error();
    struct End {
      const SqliteKeyValueSuite& suite;
      ~End() { (void)suite.execute("COMMIT"); }
    } end{*this};
    return body();
  }

  // The row under the key: its kind and size come from the row's header, not from the value's pages.
  base::Result<std::optional<StoredRow>> findLocked(std::string_view key) const {
    StatementUse use(select_.get());
    if (base::Status bound = bindKey(select_.get(), key); !bound) return bound.error();
    int step = sqlite3_step(select_.get());
    if (step == SQLITE_DONE) return std::optional<StoredRow>();
    if (step != SQLITE_ROW) return failure("read");
    StoredRow row;
    row.rowid = sqlite3_column_int64(select_.get(), 0);
    row.kind = sqlite3_column_int(select_.get(), 1) == 1 ? StoredValue::Kind::Text : StoredValue::Kind::Data;
    row.size = static_cast<std::size_t>(sqlite3_column_int64(select_.get(), 2));
    return std::optional<StoredRow>(row);
  }

  // The value of the row, to be read from its pages or written into them; no handle for an empty value,
  // which has none.
  enum class Access { Read, Write };
  base::Result<Blob> openValueLocked(const StoredRow& row, Access access = Access::Read) const {
    if (row.size == 0) return Blob();
    sqlite3_blob* opened = nullptr;
    const int writing = access == Access::Write ? 1 : 0;
    if (sqlite3_blob_open(connection_.get(), "main", kTable, "value", row.rowid, writing, &opened) !=
        SQLITE_OK) {
      sqlite3_blob_close(opened);
      return failure(writing ? "write" : "read");
    }
    return Blob(opened);
  }

  // The value is copied from its pages straight into the caller's buffer: SQLite makes no copy of
  // its own, so a large value is held once.
  base::Result<std::optional<StoredValue>> readLocked(std::string_view key) const {
    base::Result<std::optional<StoredRow>> row = findLocked(key);
    if (!row) return row.error();
    if (!row->has_value()) return std::optional<StoredValue>();
    base::Result<Blob> blob = openValueLocked(**row);
    if (!blob) return blob.error();
    StoredValue value{(*row)->kind, std::string((*row)->size, '\0')};
    BlobByteSource bytes(blob->get(), value.bytes.size());
    if (bytes.read(value.bytes) != value.bytes.size()) return failure("read");
    return std::optional<StoredValue>(std::move(value));
  }

  base::Status writeLocked(std::string_view key, const StoredValue& value) {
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

  base::Status writePiecewiseLocked(std::string_view key, const PiecewiseValue& value) {
    {
      StatementUse use(upsert_.get());
      int kind = value.kind == StoredValue::Kind::Text ? 1 : 0;
      if (!bindKey(upsert_.get(), key) || sqlite3_bind_int(upsert_.get(), 2, kind) != SQLITE_OK ||
          sqlite3_bind_zeroblob64(upsert_.get(), 3, value.size) != SQLITE_OK) {
        return failure("bind a value");
      }
      if (base::Status made = stepToEnd(upsert_.get()); !made) return made;
    }
    base::Result<std::optional<StoredRow>> row = findLocked(key);
    if (!row) return row.error();
    if (!row->has_value()) {
      return base::Error{"app-group storage " + file_.string() + ": cannot write: the new row is missing"};
    }
    base::Result<Blob> blob = openValueLocked(**row, Access::Write);
    if (!blob) return blob.error();
    BlobWriteBuffer pages(blob->get(), value.size);
    std::ostream out(&pages);
    value.write(out);
    if (pages.failed()) return failure("write");
    if (pages.written() != value.size)
      return miscountedValue("app-group storage " + file_.string(), value.size, pages.written());
    return base::Status::success();
  }

  mutable std::mutex mutex_;  // one connection serves one statement at a time
  Connection connection_;
  std::filesystem::path file_;
  std::int64_t pageSize_ = 0;
  Statement select_;
  Statement upsert_;
  Statement remove_;
};

base::Status SqliteKeyValueSuite::prepare() {
  sqlite3* db = connection_.get();
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, kBusyTimeoutMilliseconds);
  // Write-ahead logging: a commit is one append to the log, so a writer killed at any point leaves
  // the previous value or the new one, never a mix; readers do not block the writer.
  // Large pages for a new file (an existing one keeps its own): a snapshot of several megabytes then
  // spans about a hundred pages instead of over a thousand (4 KiB pages took nine times as long to write
  // 6 MiB).
  (void)execute("PRAGMA page_size=65536");
  if (base::Status mode = useWriteAheadLog(); !mode) return mode;
  if (base::Status sync = execute("PRAGMA synchronous=NORMAL"); !sync) return sync;
  // A page cache of a few large pages: a value spans its pages once per read, so a bigger cache only
  // keeps megabytes of a snapshot resident for the life of the process (the 2 MiB default did so in
  // every widget extension). A write that outgrows it spills its pages to the log early, which is safe.
  if (base::Status cache = execute("PRAGMA cache_size=-256"); !cache) return cache;
  // Some builds of SQLite (Debian's among them) zero every freed page, so that replacing a value of a
  // hundred pages wrote two hundred to the log. FAST still clears what is deleted inside the pages that
  // stay in use, but leaves the freed pages of the old value for the next write to overwrite: the old
  // value lingers only as long as it would in the free blocks of a file replaced by renaming.
  if (base::Status freed = execute("PRAGMA secure_delete=FAST"); !freed) return freed;
  // A log that is restarted rather than folded (another connection was reading) is trimmed to 16 MiB.
  if (base::Status log = execute("PRAGMA journal_size_limit=16777216"); !log) return log;
  if (base::Status table = makeTable(); !table) return table;
  keepLogShort();
  const std::pair<Statement*, const char*> statements[] = {
      // length() of a blob is read from the row's header: the value's pages stay untouched.
      {&select_, "SELECT rowid, kind, length(value) FROM suite_values WHERE key = ?1"},
      {&upsert_,
       "INSERT INTO suite_values (key, kind, value) VALUES (?1, ?2, ?3)"
       " ON CONFLICT (key) DO UPDATE SET kind = excluded.kind, value = excluded.value"},
      {&remove_, "DELETE FROM suite_values WHERE key = ?1"},
  };
  for (const auto& [statement, sql] : statements) {
    sqlite3_stmt* prepared = nullptr;
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &prepared, nullptr) != SQLITE_OK) {
      return failure("prepare a statement");
    }
    statement->reset(prepared);
  }
  return base::Status::success();
}

base::Status SqliteKeyValueSuite::makeTable() {
  // Inside an IMMEDIATE transaction, so that a second process making the table at the same time
  // waits for the first instead of failing. Values live in an ordinary table found through a key
  // index: a lookup then compares keys only, and a value can be read piece by piece from its pages.
  // A suite of the first layout (one table without rowids, which read a large value's pages again at
  // every lookup of its key) has its values moved over in the same transaction.
  if (base::Status begun = execute("BEGIN IMMEDIATE;"
                                   "CREATE TABLE IF NOT EXISTS suite_values ("
                                   " key TEXT PRIMARY KEY NOT NULL,"
                                   " kind INTEGER NOT NULL CHECK (kind IN (0, 1)),"  // 0 data, 1 text
                                   " value BLOB NOT NULL)");
      !begun) {
    return rollback(begun.error());
  }
  bool firstLayout = false;
  int checked = sqlite3_exec(
      connection_.get(), "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = 'entries'",
      [](void* found, int, char**, char**) { return *static_cast<bool*>(found) = true, 0; }, &firstLayout,
      nullptr);
  if (checked != SQLITE_OK) return rollback(failure("read the suite's layout"));
  if (firstLayout) {
    if (base::Status moved = execute("INSERT OR REPLACE INTO suite_values (key, kind, value)"
                                     " SELECT key, kind, value FROM entries;"
                                     "DROP TABLE entries");
        !moved) {
      return rollback(moved.error());
    }
  }
  if (base::Status committed = execute("COMMIT"); !committed) return rollback(committed.error());
  return base::Status::success();
}

void SqliteKeyValueSuite::keepLogShort() {
  sqlite3* db = connection_.get();
  pageSize_ = 0;
  (void)sqlite3_exec(
      db, "PRAGMA page_size",
      [](void* out, int, char** values, char**) {
        *static_cast<std::int64_t*>(out) = values[0] != nullptr ? std::atoll(values[0]) : 0;
        return 0;
      },
      &pageSize_, nullptr);
  // The hook replaces SQLite's own checkpoints, which fold the log without ever cutting it.
  sqlite3_wal_hook(
      db,
      [](void* suite, sqlite3*, const char*, int pages) {
        auto& self = *static_cast<SqliteKeyValueSuite*>(suite);
        if (pages * self.pageSize_ >= kLogLimitBytes) self.foldLog();
        return SQLITE_OK;
      },
      this);
  // A log left long by a process that stopped before it could fold it (or by an older version).
  std::error_code error;
  const std::uintmax_t logSize = std::filesystem::file_size(file_.string() + "-wal", error);
  if (!error && logSize >= static_cast<std::uintmax_t>(kLogLimitBytes)) foldLog();
}

void SqliteKeyValueSuite::foldLog() {
  sqlite3* db = connection_.get();
  sqlite3_busy_timeout(db, kFoldWaitMilliseconds);
  (void)sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  sqlite3_busy_timeout(db, kBusyTimeoutMilliseconds);
}

base::Status SqliteKeyValueSuite::useWriteAheadLog() {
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
    if (result == SQLITE_OK && mode == "wal") return base::Status::success();
    // A switch that another connection holds up either fails as busy or leaves the old mode.
    bool heldUp = (result & 0xff) == SQLITE_BUSY || result == SQLITE_OK;
    if (!heldUp || waited >= kBusyTimeoutMilliseconds) return failure("use a write-ahead log");
    sqlite3_sleep(5);
  }
}

base::Result<std::unique_ptr<SqliteKeyValueSuite>> SqliteKeyValueSuite::openFile(
    const std::filesystem::path& file) {
  sqlite3* raw = nullptr;
  int opened = sqlite3_open_v2(file.c_str(), &raw,
                               SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW, nullptr);
  Connection connection(raw);
  if (opened != SQLITE_OK) {
    return base::Error{"app-group storage " + file.string() +
                       ": cannot open: " + (raw != nullptr ? sqlite3_errmsg(raw) : sqlite3_errstr(opened))};
  }
  std::unique_ptr<SqliteKeyValueSuite> suite(new SqliteKeyValueSuite(std::move(connection), file));
  if (base::Status prepared = suite->prepare(); !prepared) return prepared.error();
  return suite;
}

base::Result<std::unique_ptr<KeyValueSuite>> SqliteKeyValueSuite::open(
    const std::filesystem::path& file, const std::filesystem::path& privateFrom, SuiteOpening openingMode) {
  // A missing suite is made whole by the opening; a failed open takes away the folders it made.
  std::optional<DatabaseFileOpening> opening;
  if (openingMode == SuiteOpening::CreateWhenMissing) {
    base::Result<DatabaseFileOpening> begun = DatabaseFileOpening::begin(
        file,
        [](const std::filesystem::path& temporary) -> base::Status {
          base::Result<std::unique_ptr<SqliteKeyValueSuite>> made = openFile(temporary);
          if (!made) return made.error();
          return base::Status::success();
        },
        privateFrom);
    if (!begun) return begun.error();
    opening.emplace(std::move(begun).value());
  } else if (struct stat info{}; ::lstat(file.c_str(), &info) != 0) {
    if (errno == ENOENT) return std::unique_ptr<KeyValueSuite>();
    return base::Error{"app-group storage " + file.string() + ": cannot open: " + std::strerror(errno)};
  }
  base::Result<std::unique_ptr<SqliteKeyValueSuite>> suite = openFile(file);
  if (!suite) return suite.error();
  if (opening) opening->succeeded();
  return std::unique_ptr<KeyValueSuite>(std::move(suite).value());
}

}  // namespace

base::Status KeyValueSuite::stream(std::string_view key, const StreamUse& use) const {
  base::Result<std::optional<StoredValue>> value = read(key);
  if (!value) return value.error();
  if (value->has_value()) {
    base::ViewByteSource bytes((*value)->bytes);
    use((*value)->kind, bytes);
  }
  return base::Status::success();
}

base::Status KeyValueSuite::updatePiecewise(std::string_view key, const PiecewiseChange& change) {
  std::optional<std::pair<std::size_t, std::size_t>> miscounted;  // its size, the bytes written
  base::Status updated = update(key, [&](std::optional<StoredValue> current) -> std::optional<StoredValue> {
    std::optional<base::ViewByteSource> bytes;
    std::optional<ValueBeingRead> handed;
    if (current) handed.emplace(ValueBeingRead{current->kind, bytes.emplace(current->bytes)});
    std::optional<PiecewiseValue> next = change(handed);
    if (!next) return std::nullopt;
    std::ostringstream out;
    next->write(out);
    std::string written = std::move(out).str();
    if (written.size() != next->size) {
      miscounted.emplace(next->size, written.size());
      return std::nullopt;
    }
    return StoredValue{next->kind, std::move(written)};
  });
  if (!updated) return updated;
  if (miscounted) return miscountedValue("app-group storage", miscounted->first, miscounted->second);
  return base::Status::success();
}

base::Status KeyValueSuite::writeTogetherPiecewise(const KeyedPiecewiseValue& large,
                                                   std::span<const KeyedValue> values) {
  std::ostringstream out;
  large.value.write(out);
  const StoredValue whole{large.value.kind, std::move(out).str()};
  if (whole.bytes.size() != large.value.size)
    return miscountedValue("app-group storage", large.value.size, whole.bytes.size());
  std::vector<KeyedValue> all;
  all.reserve(values.size() + 1);
  all.push_back({large.key, whole});
  for (const KeyedValue& keyed : values) all.push_back(keyed);
  return writeTogether(all);
}

base::Result<std::unique_ptr<KeyValueSuite>> openAppGroupSuite(const Device& device,
                                                               const std::string& groupID,
                                                               SuiteOpening opening) {
  if (base::Status name = checkFolderName(groupID, "app-group identifier"); !name) return name.error();
  return SqliteKeyValueSuite::open(device.appGroupFolder(groupID) / kSuiteFile, device.root(), opening);
}

std::optional<std::string> readData(const KeyValueSuite& suite, std::string_view key) {
  base::Result<std::optional<StoredValue>> value = suite.read(key);
  if (!value || !value->has_value() || (*value)->kind != StoredValue::Kind::Data) return std::nullopt;
  return std::move((*value)->bytes);
}

}  // namespace pellory::storage
