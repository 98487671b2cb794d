#include "platform/link/link_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include "platform/base/test_folder.h"

namespace pellory::link {
namespace {

// Only the newest delivered identities are kept: a repeat of one beyond the bound is taken as new (its
// sender had it acknowledged long before), a recent repeat is still known, and the file stays bounded.
TEST(LinkStore, RemembersOnlyTheNewestDeliveredIdentities) {
  base::TestFolder folder;
  const std::filesystem::path file = folder.path() / "phone.sqlite";
  {
    auto store = LinkStore::open(file, 3).value();
    for (const char* identity : {"w:1", "w:2", "w:3", "w:4"})
      ASSERT_TRUE(store->recordDelivered(identity).ok());
    ASSERT_TRUE(store->recordDelivered("w:4").ok()) << "a repeat adds no row";
  }
  auto reopened = LinkStore::open(file, 3).value();
  EXPECT_FALSE(reopened->wasDelivered("w:1")) << "beyond the bound";
  for (const char* identity : {"w:2", "w:3", "w:4"})
    EXPECT_TRUE(reopened->wasDelivered(identity)) << identity;
  ASSERT_TRUE(reopened->recordDelivered("w:5").ok());
  EXPECT_FALSE(reopened->wasDelivered("w:2"));
  EXPECT_TRUE(reopened->wasDelivered("w:3"));
}

TEST(LinkStore, TheFileAndItsLogsAreTheOwnersAlone) {
  base::TestFolder folder;
  auto store = LinkStore::open(folder.path() / "watch.sqlite").value();
  store->saveReceivedContext("context", std::chrono::system_clock::now());
  for (const char* name : {"watch.sqlite", "watch.sqlite-wal", "watch.sqlite-shm"}) {
    struct stat info {};
    ASSERT_EQ(::stat((folder.path() / name).c_str(), &info), 0) << name;
    EXPECT_EQ(info.st_mode & 0777, 0600u) << name;
  }
}

// A file kept by a version that did not stamp received contexts still has its context, of no known time;
// one received from now on has its time.
TEST(LinkStore, AReceivedContextKeepsItsTimeAndOneFromAnOlderFileHasNone) {
  base::TestFolder folder;
  const std::filesystem::path file = folder.path() / "watch.sqlite";
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         "CREATE TABLE context(direction TEXT PRIMARY KEY, body BLOB NOT NULL, "
                         "version INTEGER NOT NULL, delivered INTEGER NOT NULL);"
                         "INSERT INTO context VALUES('received', 'older', 0, 1)",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  auto store = LinkStore::open(file).value();
  ASSERT_TRUE(store->receivedContext());
  EXPECT_EQ(store->receivedContext()->body, "older");
  EXPECT_EQ(store->receivedContext()->receivedAt, std::nullopt);
  const auto now = std::chrono::floor<std::chrono::milliseconds>(std::chrono::system_clock::now());
  store->saveReceivedContext("newer", now);
  store.reset();
  EXPECT_EQ(LinkStore::open(file).value()->receivedContext()->receivedAt, now);
}

}  // namespace
}  // namespace pellory::link
