#include "platform/link/link_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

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

// The exit status of a child process; -1 when it was still running after ten seconds (it is killed then).
int exitStatusOf(pid_t child) {
  int status = 0;
  for (int waited = 0; ::waitpid(child, &status, WNOHANG) == 0; ++waited) {
    if (waited == 10'000) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Processes that open a store that does not exist yet all at once each have it whole: none fails with
// "database is locked" while another sets the new file up, none has the file taken away under it
// ("disk I/O error") by one whose set-up failed, and every transfer queued is there afterwards.
TEST(LinkStore, FirstOpensOfAFreshFolderAtOnceAllSucceed) {
  base::TestFolder folder;
  constexpr int kProcesses = 8;
  for (int round = 0; round < 20; ++round) {
    const std::filesystem::path file = folder.path() / std::to_string(round) / "link" / "watch.sqlite";
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < kProcesses; ++i) {
      std::fflush(nullptr);
      const pid_t child = ::fork();
      if (child == 0) {
        ::close(go[1]);
        char ignored;
        (void)!::read(go[0], &ignored, 1);  // returns when the parent lets every process go at once
        auto store = LinkStore::open(file);
        ::_exit(store && (*store)->enqueueTransfer("t" + std::to_string(i), "body").ok() ? 0 : 1);
      }
      children.push_back(child);
    }
    ::close(go[0]);
    ::close(go[1]);
    int failed = 0;
    for (pid_t child : children) failed += exitStatusOf(child) != 0;
    ASSERT_EQ(failed, 0) << "round " << round;
    EXPECT_EQ(LinkStore::open(file).value()->queuedTransferCount(), std::size_t{kProcesses});
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(name == "watch.sqlite" || name == "watch.sqlite-wal" || name == "watch.sqlite-shm") << name;
    }
  }
}

}  // namespace
}  // namespace pellory::link
