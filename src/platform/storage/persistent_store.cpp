#include "platform/storage/persistent_store.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <optional>
#include <random>
#include <system_error>

#include "platform/storage/database_file_opening.h"

namespace pellory::storage {
namespace {

constexpr const char* kCocoaErrorDomain = "NSCocoaErrorDomain";
constexpr int kFileReadUnknownError = 256;
constexpr int kFileWriteUnknownError = 512;
constexpr int kIncompatibleVersionHashError = 134100;
constexpr int kFileNoSuchFileError = 4;
constexpr int kFileReadCorruptFileError = 259;

// Names reach SQL only from the model, which holds identifiers; they are still quoted.
std::string quoted(const std::string& name) {
  return "\"" + name + "\"";
}

class Statement {
 public:
  Statement(sqlite3* db, const std::string& sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement_, nullptr) != SQLITE_OK) statement_ = nullptr;
  }
  ~Statement() { sqlite3_finalize(statement_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool prepared() const { return statement_ != nullptr; }
  sqlite3_stmt* get() const { return statement_; }
  // SQLITE_ROW, SQLITE_DONE or an error code.
  int step() { return statement_ == nullptr ? sqlite3_errcode(db_) : sqlite3_step(statement_); }
  base::Status run() {
    const int code = step();
    if (code == SQLITE_DONE || code == SQLITE_ROW) return base::Status::success();
    return base::Error{std::string("store: ") + sqlite3_errmsg(db_)};
  }

 private:
  sqlite3* db_;
  sqlite3_stmt* statement_ = nullptr;
};

base::Status execute(sqlite3* db, const std::string& sql) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK) return base::Status::success();
  base::Error error{std::string("store: ") + (message != nullptr ? message : sqlite3_errmsg(db))};
  sqlite3_free(message);
  return error;
}

// One write transaction; rolled back unless committed. Inside a transaction already open on the connection
// (PersistentStore::together) it is part of that one: it neither begins, commits nor rolls back.
class Transaction {
 public:
  explicit Transaction(sqlite3* db)
      : db_(db),
        nested_(sqlite3_get_autocommit(db) == 0),
        began_(nested_ ? base::Status::success() : execute(db, "BEGIN IMMEDIATE")) {}
  ~Transaction() {
    if (!nested_ && began_.ok() && !committed_) (void)execute(db_, "ROLLBACK");
  }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  const base::Status& began() const { return began_; }
  base::Status commit() {
    if (nested_) return base::Status::success();
    base::Status status = execute(db_, "COMMIT");
    committed_ = status.ok();
    return status;
  }

 private:
  sqlite3* db_;
  bool nested_;
  base::Status began_;
  bool committed_ = false;
};

template <class Collection>
std::string encodeTexts(const Collection& elements) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  writer.StartArray();
  for (const std::string& element : elements) writer.String(element.data(), element.size());
  writer.EndArray();
  return {buffer.GetString(), buffer.GetSize()};
}

std::optional<std::vector<std::string>> decodeTexts(std::string_view json) {
  rapidjson::Document document;
  document.Parse(json.data(), json.size());
  if (document.HasParseError() || !document.IsArray()) return std::nullopt;
  std::vector<std::string> elements;
  for (const auto& element : document.GetArray()) {
    if (!element.IsString()) return std::nullopt;
    elements.emplace_back(element.GetString(), element.GetStringLength());
  }
  return elements;
}

int bindValue(sqlite3_stmt* statement, int index, const AttributeValue& value) {
  struct Binder {
    sqlite3_stmt* statement;
    int index;
    int operator()(std::monostate) const { return sqlite3_bind_null(statement, index); }
    int operator()(bool flag) const { return sqlite3_bind_int(statement, index, flag ? 1 : 0); }
    int operator()(std::int64_t number) const { return sqlite3_bind_int64(statement, index, number); }
    int operator()(const std::string& text) const {
      return sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    int operator()(calendar::Instant date) const {
      return sqlite3_bind_int64(statement, index, date.time_since_epoch().count());
    }
    int operator()(const BinaryData& data) const {
      return sqlite3_bind_blob64(statement, index, data.bytes.data(), data.bytes.size(), SQLITE_TRANSIENT);
    }
    int operator()(const ValueSet& set) const { return (*this)(encodeTexts(set.elements)); }
    int operator()(const ValueArray& array) const { return (*this)(encodeTexts(array.elements)); }
  };
  return std::visit(Binder{statement, index}, value);
}

std::string columnText(sqlite3_stmt* statement, int column) {
  const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, column));
  return std::string(bytes == nullptr ? "" : bytes,
                     static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
}

// A column that does not hold what its type needs (written by something else) reads as nil.
AttributeValue columnValue(sqlite3_stmt* statement, int column, AttributeType type) {
  if (sqlite3_column_type(statement, column) == SQLITE_NULL) return std::monostate{};
  switch (type) {
    case AttributeType::boolean:
      return sqlite3_column_int64(statement, column) != 0;
    case AttributeType::integer16:
    case AttributeType::integer64:
      return static_cast<std::int64_t>(sqlite3_column_int64(statement, column));
    case AttributeType::text:
      return columnText(statement, column);
    case AttributeType::date:
      return calendar::Instant(std::chrono::microseconds(sqlite3_column_int64(statement, column)));
    case AttributeType::binaryData:
      return BinaryData{columnText(statement, column)};
    case AttributeType::transformableSet:
    case AttributeType::transformableArray: {
      auto elements = decodeTexts(columnText(statement, column));
      if (!elements) return std::monostate{};
      if (type == AttributeType::transformableArray) return ValueArray{std::move(*elements)};
      return ValueSet{{elements->begin(), elements->end()}};
    }
  }
  return std::monostate{};
}

std::string newStoreIdentifier() {
  std::random_device random;
  std::uniform_int_distribution<int> digit(0, 15);
  std::string id;
  for (int i = 0; i < 32; ++i) {
    if (i == 8 || i == 12 || i == 16 || i == 20) id += '-';
    id += "0123456789ABCDEF"[digit(random)];
  }
  return id;
}

StoreError sqliteError(sqlite3* db, const std::filesystem::path& file) {
  const int code = db == nullptr ? SQLITE_CANTOPEN : sqlite3_extended_errcode(db);
  return StoreError{kCocoaErrorDomain,
                    kFileReadUnknownError,
                    "The file couldn’t be opened.",
                    {{"NSFilePath", file.string()},
                     {"NSSQLiteErrorDomain", std::to_string(code)},
                     {"reason", db == nullptr ? "out of memory" : sqlite3_errmsg(db)}}};
}

std::string createTableSQL(const EntityDescription& entity) {
  std::string sql = "CREATE TABLE IF NOT EXISTS " + quoted(entity.name) +
                    " (Z_PK INTEGER PRIMARY KEY AUTOINCREMENT, Z_MIRRORED INTEGER NOT NULL";
  for (const AttributeDescription& attribute : entity.attributes) sql += ", " + quoted(attribute.name);
  return sql + ")";
}

StoreError noStore(const std::filesystem::path& file, int code, std::string reason) {
  return StoreError{
      kCocoaErrorDomain,
      code,
      code == kFileNoSuchFileError ? "The file doesn’t exist." : "The file isn’t in the correct format.",
      {{"NSFilePath", file.string()}, {"reason", std::move(reason)}}};
}

// Nothing when the database holds the metadata every store of this program is created with (written
// in the transaction that makes its tables); else the refusal of it, or the error that kept it from
// being read.
std::optional<StoreError> refusalOfUnmarked(sqlite3* db, const std::filesystem::path& file) {
  Statement table(db, "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = 'Z_METADATA'");
  const int tableFound = table.step();
  if (tableFound != SQLITE_ROW && tableFound != SQLITE_DONE) return sqliteError(db, file);
  if (tableFound == SQLITE_ROW) {
    Statement hash(db, "SELECT 1 FROM Z_METADATA WHERE Z_KEY = 'versionHash'");
    const int hashFound = hash.step();
    if (hashFound == SQLITE_ROW) return std::nullopt;
    if (hashFound != SQLITE_DONE) return sqliteError(db, file);
  }
  std::error_code unknown;
  const bool empty = std::filesystem::file_size(file, unknown) == 0 && !unknown;
  return noStore(file, kFileReadCorruptFileError,
                 empty ? "it is empty (0 bytes)" : "it holds no store of this program");
}

// Creates the tables of a new store, or checks that an existing one was made by the same model;
// returns the store's identifier.
std::variant<std::string, StoreError> prepareSchema(sqlite3* db, const ManagedObjectModel& model,
                                                    bool history, const std::filesystem::path& file) {
  Transaction transaction(db);
  if (!transaction.began()) return sqliteError(db, file);
  if (!execute(db, "CREATE TABLE IF NOT EXISTS Z_METADATA (Z_KEY TEXT PRIMARY KEY, Z_VALUE TEXT NOT NULL)")) {
    return sqliteError(db, file);
  }
  std::map<std::string, std::string> metadata;
  Statement read(db, "SELECT Z_KEY, Z_VALUE FROM Z_METADATA");
  while (read.step() == SQLITE_ROW) metadata[columnText(read.get(), 0)] = columnText(read.get(), 1);
  if (!metadata.empty()) {
    if (metadata["versionHash"] != model.versionHash()) {
      return StoreError{
          kCocoaErrorDomain,
          kIncompatibleVersionHashError,
          "The model used to open the store is incompatible with the one used to create the store.",
          {{"NSStoreFilePath", file.string()}, {"storedModel", metadata["modelName"]}}};
    }
  } else {
    metadata = {
        {"modelName", model.name()}, {"versionHash", model.versionHash()}, {"storeID", newStoreIdentifier()}};
    for (const auto& [key, value] : metadata) {
      Statement insert(db, "INSERT INTO Z_METADATA (Z_KEY, Z_VALUE) VALUES (?, ?)");
      bindValue(insert.get(), 1, key);
      bindValue(insert.get(), 2, value);
      if (!insert.run()) return sqliteError(db, file);
    }
    for (const EntityDescription& entity : model.entities()) {
      if (!execute(db, createTableSQL(entity))) return sqliteError(db, file);
    }
  }
  if (!execute(db, "CREATE TABLE IF NOT EXISTS Z_RECEIPT (Z_IDENTITY TEXT PRIMARY KEY)")) {
    return sqliteError(db, file);
  }
  if (history && !execute(db,
                          "CREATE TABLE IF NOT EXISTS Z_HISTORY (Z_PK INTEGER PRIMARY KEY AUTOINCREMENT, "
                          "Z_ENTITY TEXT NOT NULL, Z_OBJECT INTEGER NOT NULL, Z_CHANGE TEXT NOT NULL)")) {
    return sqliteError(db, file);
  }
  if (!transaction.commit()) return sqliteError(db, file);
  return metadata["storeID"];
}

}  // namespace

std::string StoreError::description() const {
  return "Error Domain=" + domain + " Code=" + std::to_string(code) + " \"" + reason + "\"";
}

std::string StoreError::userInfoDescription() const {
  if (userInfo.empty()) return "[:]";
  std::string text = "[";
  for (const auto& [key, value] : userInfo) {
    if (text.size() > 1) text += ", ";
    text += "\"" + key + "\": \"" + value + "\"";
  }
  return text + "]";
}

bool StoreError::isNoStore() const {
  return domain == kCocoaErrorDomain && (code == kFileNoSuchFileError || code == kFileReadCorruptFileError);
}

bool StoreError::isDamagedDatabase() const {
  if (domain != kCocoaErrorDomain || code != kFileReadUnknownError) return false;
  for (const auto& [key, value] : userInfo) {
    if (key != "NSSQLiteErrorDomain") continue;
    int sqliteCode = 0;
    const auto [end, failed] = std::from_chars(value.data(), value.data() + value.size(), sqliteCode);
    const int primary = sqliteCode & 0xff;
    return failed == std::errc{} && end == value.data() + value.size() &&
           (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB);
  }
  return false;
}

base::Result<std::filesystem::path> setAsideStoreFiles(const std::filesystem::path& file) {
  auto taken = [](const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found &&
           !error;
  };
  std::filesystem::path kept = file.string() + ".damaged";
  for (int n = 2; taken(kept); ++n) kept = file.string() + ".damaged-" + std::to_string(n);
  // The journal files go with it: left in place, a new store would take the old one's log for its own.
  for (const char* suffix : {"", "-wal", "-shm"}) {
    const std::filesystem::path from = file.string() + suffix;
    std::error_code error;
    if (std::filesystem::symlink_status(from, error).type() == std::filesystem::file_type::not_found)
      continue;
    std::filesystem::rename(from, kept.string() + suffix, error);
    if (error) return base::Error{"cannot move " + from.string() + " aside: " + error.message()};
  }
  return kept;
}

std::variant<std::unique_ptr<PersistentStore>, StoreError> PersistentStore::open(
    const PersistentStoreDescription& description, const ManagedObjectModel& model) {
  const std::filesystem::path& file = description.url;
  const bool existingOnly = description.opening == StoreOpening::ExistingOnly;
  if (struct stat info{}; existingOnly && ::lstat(file.c_str(), &info) != 0 && errno == ENOENT) {
    return noStore(file, kFileNoSuchFileError, "it does not exist");
  }
  const bool history = description.option(kPersistentHistoryTrackingKey);
  // Opens a database file that exists; the store's identifier, or why not. A refused file is left exactly
  // as it was.
  auto openDatabase = [&](const std::filesystem::path& at,
                          sqlite3*& db) -> std::variant<std::string, StoreError> {
    const int opened =
        sqlite3_open_v2(at.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (opened != SQLITE_OK) return sqliteError(db, file);
    sqlite3_busy_timeout(db, 10'000);
    // Looked at before anything is written.
    if (std::optional<StoreError> refused = existingOnly ? refusalOfUnmarked(db, file) : std::nullopt)
      return std::move(*refused);
    // WAL lets the phone application read while another process writes; a failure here shows in the
    // schema step.
    (void)execute(db, "PRAGMA journal_mode=WAL");
    return prepareSchema(db, model, history, file);
  };
  // Folders and file are the owner's alone from the start (the records hold every title); a new store is
  // made whole before any process opens it; a failed open takes away the folders it made.
  std::optional<StoreError> notMade;
  base::Result<DatabaseFileOpening> opening =
      DatabaseFileOpening::begin(file, [&](const std::filesystem::path& temporary) -> base::Status {
        sqlite3* made = nullptr;
        std::variant<std::string, StoreError> schema = openDatabase(temporary, made);
        sqlite3_close(made);
        if (auto* error = std::get_if<StoreError>(&schema)) {
          notMade = std::move(*error);
          return base::Error{notMade->reason};
        }
        return base::Status::success();
      });
  if (!opening) {
    if (notMade) return std::move(*notMade);
    return StoreError{kCocoaErrorDomain,
                      kFileWriteUnknownError,
                      "The folder of the store couldn’t be created.",
                      {{"NSFilePath", file.parent_path().string()}, {"reason", opening.error().message}}};
  }
  sqlite3* db = nullptr;
  std::variant<std::string, StoreError> schema = openDatabase(file, db);
  if (auto* error = std::get_if<StoreError>(&schema)) {
    sqlite3_close(db);
    return std::move(*error);
  }
  opening->succeeded();
  return std::unique_ptr<PersistentStore>(new PersistentStore(
      db, model, std::get<std::string>(schema), description.cloudKitContainerOptions.has_value(), history,
      description.rememberedReceipts));
}

PersistentStore::PersistentStore(sqlite3* db, const ManagedObjectModel& model, std::string storeID,
                                 bool mirrored, bool history, std::size_t rememberedReceipts)
    : db_(db),
      model_(model),
      storeID_(std::move(storeID)),
      mirrored_(mirrored),
      history_(history),
      rememberedReceipts_(rememberedReceipts) {}

PersistentStore::~PersistentStore() {
  sqlite3_close(db_);
}

base::Status PersistentStore::check(const EntityDescription& entity, const AttributeValues& values) const {
  for (const auto& [name, value] : values) {
    const AttributeDescription* attribute = entity.attribute(name);
    if (attribute == nullptr) return base::Error{entity.name + " has no attribute \"" + name + "\""};
    if (!fitsAttributeType(value, attribute->type)) {
      return base::Error{entity.name + "." + name + ": the value does not fit " +
                         std::string(attributeTypeName(attribute->type))};
    }
  }
  return base::Status::success();
}

base::Result<PersistentStore::ParsedID> PersistentStore::parse(const ManagedObjectID& id) const {
  const std::string prefix = "x-coredata://" + storeID_ + "/";
  const base::Error unknown{"this store holds no object " + id.uri};
  if (!id.uri.starts_with(prefix)) return unknown;
  const std::string_view rest = std::string_view(id.uri).substr(prefix.size());
  const std::size_t slash = rest.find("/p");
  if (slash == std::string_view::npos) return unknown;
  const EntityDescription* entity = model_.entity(rest.substr(0, slash));
  const std::string_view digits = rest.substr(slash + 2);
  long long key = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), key);
  if (entity == nullptr || error != std::errc{} || end != digits.data() + digits.size() || key <= 0)
    return unknown;
  return ParsedID{entity, key};
}

base::Result<ManagedObjectID> PersistentStore::insert(const std::string& entityName,
                                                      const AttributeValues& values) {
  const EntityDescription* entity = model_.entity(entityName);
  if (entity == nullptr)
    return base::Error{"the model \"" + model_.name() + "\" has no entity \"" + entityName + "\""};
  if (base::Status checked = check(*entity, values); !checked) return checked.error();
  const std::lock_guard lock(mutex_);
  Transaction transaction(db_);
  if (!transaction.began()) return transaction.began().error();
  std::string columns = "Z_MIRRORED";
  std::string placeholders = "?";
  for (const auto& [name, value] : values) {
    columns += ", " + quoted(name);
    placeholders += ", ?";
  }
  Statement insert(
      db_, "INSERT INTO " + quoted(entity->name) + " (" + columns + ") VALUES (" + placeholders + ")");
  sqlite3_bind_int(insert.get(), 1, mirrored_ ? 1 : 0);
  int index = 2;
  for (const auto& [name, value] : values) bindValue(insert.get(), index++, value);
  if (base::Status inserted = insert.run(); !inserted) return inserted.error();
  const long long key = sqlite3_last_insert_rowid(db_);
  if (base::Status recorded = recordChange(entity->name, key, "insert"); !recorded) return recorded.error();
  if (base::Status committed = transaction.commit(); !committed) return committed.error();
  return ManagedObjectID{"x-coredata://" + storeID_ + "/" + entity->name + "/p" + std::to_string(key)};
}

base::Result<std::vector<ManagedObject>> PersistentStore::select(const EntityDescription& entity,
                                                                 const long long* key) const {
  std::string sql = "SELECT Z_PK, Z_MIRRORED";
  for (const AttributeDescription& attribute : entity.attributes) sql += ", " + quoted(attribute.name);
  sql += " FROM " + quoted(entity.name) + (key != nullptr ? " WHERE Z_PK = ?" : "") + " ORDER BY Z_PK";
  const std::lock_guard lock(mutex_);
  Statement select(db_, sql);
  if (!select.prepared()) return base::Error{std::string("store: ") + sqlite3_errmsg(db_)};
  if (key != nullptr) sqlite3_bind_int64(select.get(), 1, *key);
  std::vector<ManagedObject> objects;
  int code = SQLITE_ROW;
  while ((code = select.step()) == SQLITE_ROW) {
    ManagedObject object;
    object.objectID.uri = "x-coredata://" + storeID_ + "/" + entity.name + "/p" +
                          std::to_string(sqlite3_column_int64(select.get(), 0));
    object.entityName = entity.name;
    object.mirrored = sqlite3_column_int(select.get(), 1) != 0;
    int column = 2;
    for (const AttributeDescription& attribute : entity.attributes) {
      object.values[attribute.name] = columnValue(select.get(), column++, attribute.type);
    }
    objects.push_back(std::move(object));
  }
  if (code != SQLITE_DONE) return base::Error{std::string("store: ") + sqlite3_errmsg(db_)};
  return objects;
}

base::Result<std::vector<ManagedObject>> PersistentStore::fetch(const FetchRequest& request) const {
  const EntityDescription* entity = model_.entity(request.entityName);
  if (entity == nullptr) {
    return base::Error{"the model \"" + model_.name() + "\" has no entity \"" + request.entityName + "\""};
  }
  return select(*entity, nullptr);
}

base::Result<std::vector<ManagedObjectID>> PersistentStore::fetchObjectIDs(
    const FetchRequest& request) const {
  const EntityDescription* entity = model_.entity(request.entityName);
  if (entity == nullptr) {
    return base::Error{"the model \"" + model_.name() + "\" has no entity \"" + request.entityName + "\""};
  }
  const std::lock_guard lock(mutex_);
  Statement select(db_, "SELECT Z_PK FROM " + quoted(entity->name) + " ORDER BY Z_PK");
  if (!select.prepared()) return base::Error{std::string("store: ") + sqlite3_errmsg(db_)};
  std::vector<ManagedObjectID> ids;
  int code = SQLITE_ROW;
  while ((code = select.step()) == SQLITE_ROW) {
    ids.push_back({"x-coredata://" + storeID_ + "/" + entity->name + "/p" +
                   std::to_string(sqlite3_column_int64(select.get(), 0))});
  }
  if (code != SQLITE_DONE) return base::Error{std::string("store: ") + sqlite3_errmsg(db_)};
  return ids;
}

base::Result<ManagedObject> PersistentStore::object(const ManagedObjectID& id) const {
  base::Result<ParsedID> parsed = parse(id);
  if (!parsed) return parsed.error();
  base::Result<std::vector<ManagedObject>> found = select(*parsed->entity, &parsed->key);
  if (!found) return found.error();
  if (found->empty()) return base::Error{"this store holds no object " + id.uri};
  return std::move(found->front());
}

base::Status PersistentStore::update(const ManagedObjectID& id, const AttributeValues& values) {
  base::Result<ParsedID> parsed = parse(id);
  if (!parsed) return parsed.error();
  if (base::Status checked = check(*parsed->entity, values); !checked) return checked;
  const std::lock_guard lock(mutex_);
  Transaction transaction(db_);
  if (!transaction.began()) return transaction.began();
  std::string assignments = "Z_MIRRORED = Z_MIRRORED";
  for (const auto& [name, value] : values) assignments += ", " + quoted(name) + " = ?";
  Statement update(db_, "UPDATE " + quoted(parsed->entity->name) + " SET " + assignments + " WHERE Z_PK = ?");
  int index = 1;
  for (const auto& [name, value] : values) bindValue(update.get(), index++, value);
  sqlite3_bind_int64(update.get(), index, parsed->key);
  if (base::Status updated = update.run(); !updated) return updated;
  if (sqlite3_changes(db_) == 0) return base::Error{"this store holds no object " + id.uri};
  if (base::Status recorded = recordChange(parsed->entity->name, parsed->key, "update"); !recorded)
    return recorded;
  return transaction.commit();
}

base::Status PersistentStore::remove(const ManagedObjectID& id) {
  base::Result<ParsedID> parsed = parse(id);
  if (!parsed) return parsed.error();
  const std::lock_guard lock(mutex_);
  Transaction transaction(db_);
  if (!transaction.began()) return transaction.began();
  Statement remove(db_, "DELETE FROM " + quoted(parsed->entity->name) + " WHERE Z_PK = ?");
  sqlite3_bind_int64(remove.get(), 1, parsed->key);
  if (base::Status removed = remove.run(); !removed) return removed;
  if (sqlite3_changes(db_) == 0) return base::Error{"this store holds no object " + id.uri};
  if (base::Status recorded = recordChange(parsed->entity->name, parsed->key, "delete"); !recorded)
    return recorded;
  return transaction.commit();
}

base::Status PersistentStore::atomically(const std::function<base::Status()>& changes) {
  const std::lock_guard lock(mutex_);
  Transaction transaction(db_);
  if (!transaction.began()) return transaction.began();
  if (base::Status changed = changes(); !changed) return changed;
  return transaction.commit();
}

base::Result<bool> PersistentStore::together(const std::string& receipt,
                                             const std::function<base::Status()>& changes) {
  bool fresh = false;
  const base::Status saved = atomically([&]() -> base::Status {
    Statement insert(db_, "INSERT OR IGNORE INTO Z_RECEIPT (Z_IDENTITY) VALUES (?)");
    bindValue(insert.get(), 1, receipt);
    if (base::Status inserted = insert.run(); !inserted) return inserted;
    if (sqlite3_changes(db_) == 0) return base::Status::success();  // held already: nothing is changed
    fresh = true;
    // Only the newest receipts are kept (rows are numbered in the order they came).
    Statement forget(db_, "DELETE FROM Z_RECEIPT WHERE rowid <= ?");
    sqlite3_bind_int64(forget.get(), 1,
                       sqlite3_last_insert_rowid(db_) - static_cast<sqlite3_int64>(rememberedReceipts_));
    if (base::Status forgotten = forget.run(); !forgotten) return forgotten;
    return changes();
  });
  if (!saved) return saved.error();
  return fresh;
}

base::Status PersistentStore::recordChange(const std::string& entityName, long long key, const char* change) {
  if (!history_) return base::Status::success();
  Statement record(db_, "INSERT INTO Z_HISTORY (Z_ENTITY, Z_OBJECT, Z_CHANGE) VALUES (?, ?, ?)");
  bindValue(record.get(), 1, entityName);
  sqlite3_bind_int64(record.get(), 2, key);
  bindValue(record.get(), 3, std::string(change));
  return record.run();
}

base::Result<std::vector<std::string>> PersistentStore::history() const {
  const std::lock_guard lock(mutex_);
  std::vector<std::string> changes;
  if (!history_) return changes;
  Statement read(db_, "SELECT Z_CHANGE, Z_ENTITY, Z_OBJECT FROM Z_HISTORY ORDER BY Z_PK");
  int code = SQLITE_ROW;
  while ((code = read.step()) == SQLITE_ROW) {
    changes.push_back(columnText(read.get(), 0) + " " + columnText(read.get(), 1) + " p" +
                      std::to_string(sqlite3_column_int64(read.get(), 2)));
  }
  if (code != SQLITE_DONE) return base::Error{std::string("store: ") + sqlite3_errmsg(db_)};
  return changes;
}

}  // namespace pellory::storage
