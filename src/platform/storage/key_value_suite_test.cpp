#include "platform/storage/key_value_suite.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/base/test_folder.h"
#include "platform/storage/killing_vfs_for_test.h"
#include "platform/storage/memory_key_value_suite.h"
#include "platform/storage/private_files.h"

namespace pellory::storage {
namespace {

using ::testing::HasSubstr;

constexpr const char* kGroup = "group.test.suite";

std::unique_ptr<KeyValueSuite> openSuite(const Device& device) {
  base::Result<std::unique_ptr<KeyValueSuite>> suite = openAppGroupSuite(device, kGroup);
  EXPECT_TRUE(suite.ok()) << suite.error().message;
  return suite.ok() ? std::move(suite).value() : nullptr;
}

// The bytes of a source, read in pieces of three.
std::string allOf(base::ByteSource& bytes) {
  std::string read;
  char piece[3];
  while (std::size_t count = bytes.read(piece)) read.append(piece, count);
  return read;
}

// "data:bytes", "text:bytes" or "absent": what a read shows, in one string.
std::string describe(const KeyValueSuite& suite, std::string_view key) {
  base::Result<std::optional<StoredValue>> value = suite.read(key);
  if (!value) return "error: " + value.error().message;
  if (!value->has_value()) return "absent";
  return ((*value)->kind == StoredValue::Kind::Data ? "data:" : "text:") + (*value)->bytes;
}

// As describe, from what the suite streams, read in pieces of three bytes.
std::string describeStreamed(const KeyValueSuite& suite, std::string_view key) {
  std::string shown = "absent";
  base::Status streamed = suite.stream(key, [&shown](StoredValue::Kind kind, base::ByteSource& bytes) {
    shown = (kind == StoredValue::Kind::Data ? "data:" : "text:") + allOf(bytes);
  });
  return streamed ? shown : "error: " + streamed.error().message;
}

// Adds one to the decimal counter under the key, atomically.
base::Status increment(KeyValueSuite& suite, std::string_view key) {
  return suite.update(key, [](const std::optional<StoredValue>& current) {
    int count = current ? std::stoi(current->bytes) : 0;
    return std::optional(StoredValue::text(std::to_string(count + 1)));
  });
}

// A piecewise value of `bytes`, said to be `size` bytes long, written a byte and then the rest.
KeyValueSuite::PiecewiseValue piecewise(std::string bytes, std::size_t size,
                                        StoredValue::Kind kind = StoredValue::Kind::Data) {
  return {kind, size, [bytes = std::move(bytes)](std::ostream& out) {
            if (bytes.empty()) return;
            out.put(bytes.front());
            out.write(bytes.data() + 1, static_cast<std::streamsize>(bytes.size() - 1));
          }};
}

// As increment, read and written piecewise.
base::Status incrementPiecewise(KeyValueSuite& suite, std::string_view key) {
  return suite.updatePiecewise(key, [](std::optional<KeyValueSuite::ValueBeingRead> current) {
    const std::string next = std::to_string((current ? std::stoi(allOf(current->bytes)) : 0) + 1);
    return std::optional(piecewise(next, next.size(), StoredValue::Kind::Text));
  });
}

// Every test of the suite's contract runs against the SQLite suite and its in-memory twin.
class SuiteContractTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    suite_ = GetParam() ? openSuite(Device(base::DeviceKind::Phone, folder_.path()))
                        : std::make_unique<InMemoryKeyValueSuite>();
    ASSERT_NE(suite_, nullptr);
  }
  base::TestFolder folder_;
  std::unique_ptr<KeyValueSuite> suite_;
};

TEST_P(SuiteContractTest, WritesReplaceWholeValuesAndKeepTheirKind) {
  using Step = std::function<base::Status(KeyValueSuite&)>;
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::string expected;
  };
  auto write = [](StoredValue value) { return [value](KeyValueSuite& s) { return s.write("k", value); }; };
  auto remove = [](KeyValueSuite& s) { return s.remove("k"); };
  const Case cases[] = {
      {"never written", {}, "absent"},
      {"data", {write(StoredValue::data("{\"a\":1}"))}, "data:{\"a\":1}"},
      {"text", {write(StoredValue::text("{\"a\":1}"))}, "text:{\"a\":1}"},
      {"empty data is a value", {write(StoredValue::data(""))}, "data:"},
      {"shorter value replaces longer whole",
       {write(StoredValue::data("a long first value")), write(StoredValue::data("x"))},
       "data:x"},
      {"text replaced by data", {write(StoredValue::text("t")), write(StoredValue::data("d"))}, "data:d"},
      {"removed", {write(StoredValue::data("d")), remove}, "absent"},
      {"removing an absent key", {remove}, "absent"},
      {"bytes kept exactly",
       {write(StoredValue::data(std::string("\0\xff\n", 3)))},
       std::string("data:\0\xff\n", 8)},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(suite_->remove("k").ok());
    for (const Step& step : c.steps) ASSERT_TRUE(step(*suite_).ok()) << c.name;
    EXPECT_EQ(describe(*suite_, "k"), c.expected) << c.name;
    EXPECT_EQ(describeStreamed(*suite_, "k"), c.expected) << c.name;
  }
  EXPECT_EQ(describe(*suite_, "other"), "absent");
  EXPECT_EQ(describeStreamed(*suite_, "other"), "absent");
}

TEST_P(SuiteContractTest, ReadDataSeesOnlyBinaryValues) {
  ASSERT_TRUE(suite_->write("data", StoredValue::data("bytes")).ok());
  ASSERT_TRUE(suite_->write("text", StoredValue::text("bytes")).ok());
  EXPECT_EQ(readData(*suite_, "data"), "bytes");
  EXPECT_EQ(readData(*suite_, "text"), std::nullopt);
  EXPECT_EQ(readData(*suite_, "absent"), std::nullopt);
}

TEST_P(SuiteContractTest, UpdateSeesCurrentValueAndMayLeaveItUntouched) {
  std::vector<std::string> seen;
  auto record = [&](std::optional<StoredValue> next) {
    return [&seen, next](const std::optional<StoredValue>& current) {
      seen.push_back(current ? current->bytes : "(absent)");
      return next;
    };
  };
  ASSERT_TRUE(suite_->update("k", record(std::nullopt)).ok());
  EXPECT_EQ(describe(*suite_, "k"), "absent");
  ASSERT_TRUE(suite_->update("k", record(StoredValue::data("one"))).ok());
  ASSERT_TRUE(suite_->update("k", record(std::nullopt)).ok());
  EXPECT_EQ(describe(*suite_, "k"), "data:one");
  EXPECT_THAT(seen, ::testing::ElementsAre("(absent)", "(absent)", "one"));
}

TEST_P(SuiteContractTest, PiecewiseUpdateReadsTheValueAndWritesAWholeOneOrNothing) {
  const struct {
    const char* name;
    std::optional<StoredValue> before;
    std::optional<KeyValueSuite::PiecewiseValue> next;
    const char* seen;
    bool succeeds;
    std::string after;
  } cases[] = {
      {"absent and left so", std::nullopt, std::nullopt, "absent", true, "absent"},
      {"absent and written", std::nullopt, piecewise("new", 3), "absent", true, "data:new"},
      {"replaced by a longer value", StoredValue::text("old"), piecewise("a longer one", 12), "text:old",
       true, "data:a longer one"},
      {"replaced by an empty value", StoredValue::data("old"), piecewise("", 0), "data:old", true, "data:"},
      {"left untouched", StoredValue::data("old"), std::nullopt, "data:old", true, "data:old"},
      {"fewer bytes than its size", StoredValue::data("old"), piecewise("ab", 3), "data:old", false,
       "data:old"},
      {"more bytes than its size", StoredValue::data("old"), piecewise("abcd", 3), "data:old", false,
       "data:old"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(suite_->remove("k").ok());
    if (c.before) {
      ASSERT_TRUE(suite_->write("k", *c.before).ok());
    }
    std::string seen = "absent";
    const base::Status updated =
        suite_->updatePiecewise("k", [&](std::optional<KeyValueSuite::ValueBeingRead> current) {
          if (current)
            seen = (current->kind == StoredValue::Kind::Data ? "data:" : "text:") + allOf(current->bytes);
          return c.next;
        });
    EXPECT_EQ(seen, c.seen) << c.name;
    EXPECT_EQ(updated.ok(), c.succeeds) << c.name;
    EXPECT_EQ(describe(*suite_, "k"), c.after) << c.name;
  }
}

TEST_P(SuiteContractTest, ValuesWrittenTogetherReplaceTheirKeysAtOnce) {
  ASSERT_TRUE(suite_->write("a", StoredValue::text("old")).ok());
  const StoredValue first = StoredValue::data("1"), second = StoredValue::text("2");
  const KeyValueSuite::KeyedValue values[] = {{"a", first}, {"b", second}, {"a", second}};
  ASSERT_TRUE(suite_->writeTogether(values).ok());
  EXPECT_EQ(describe(*suite_, "a"), "text:2") << "in order: the later value of a key stays";
  EXPECT_EQ(describe(*suite_, "b"), "text:2");
  ASSERT_TRUE(suite_->writeTogether({}).ok());
}

TEST_P(SuiteContractTest, ALargeValueWrittenInPiecesGoesTogetherWithTheOthersOrNoneDo) {
  ASSERT_TRUE(suite_->write("big", StoredValue::data("old")).ok());
  const auto pieces = [](std::size_t size, std::string text) {
    return KeyValueSuite::PiecewiseValue{StoredValue::Kind::Data, size, [text](std::ostream& out) {
                                           for (char c : text) out.put(c);
                                         }};
  };
  const StoredValue small = StoredValue::text("s");
  const KeyValueSuite::KeyedValue others[] = {{"small", small}};
  const KeyValueSuite::PiecewiseValue whole = pieces(6, "pieces");
  ASSERT_TRUE(suite_->writeTogetherPiecewise({"big", whole}, others).ok());
  EXPECT_EQ(describe(*suite_, "big"), "data:pieces");
  EXPECT_EQ(describe(*suite_, "small"), "text:s");
  const StoredValue newer = StoredValue::text("t");
  const KeyValueSuite::KeyedValue changed[] = {{"small", newer}};
  const KeyValueSuite::PiecewiseValue miscounted = pieces(9, "short");
  EXPECT_FALSE(suite_->writeTogetherPiecewise({"big", miscounted}, changed).ok());
  EXPECT_EQ(describe(*suite_, "big"), "data:pieces");
  EXPECT_EQ(describe(*suite_, "small"), "text:s") << "none is written";
  const KeyValueSuite::PiecewiseValue throwing{
      StoredValue::Kind::Data, 2, [](std::ostream&) { throw std::runtime_error("encoding failed"); }};
  EXPECT_THROW((void)suite_->writeTogetherPiecewise({"big", throwing}, changed), std::runtime_error);
  EXPECT_EQ(describe(*suite_, "small"), "text:s");
  ASSERT_TRUE(suite_->write("small", newer).ok()) << "the suite is still usable";
}

TEST_P(SuiteContractTest, ChangeThatThrowsLeavesSuiteUsable) {
  ASSERT_TRUE(suite_->write("k", StoredValue::data("before")).ok());
  auto fail = [](const std::optional<StoredValue>&) -> std::optional<StoredValue> {
    throw std::runtime_error("change failed");
  };
  EXPECT_THROW((void)suite_->update("k", fail), std::runtime_error);
  EXPECT_EQ(describe(*suite_, "k"), "data:before");
  auto failWhileWriting = [](auto) {
    return std::optional(KeyValueSuite::PiecewiseValue{StoredValue::Kind::Data, 6, [](std::ostream& out) {
                                                         out.write("lo", 2);
                                                         throw std::runtime_error("encoding failed");
                                                       }});
  };
  EXPECT_THROW((void)suite_->updatePiecewise("k", failWhileWriting), std::runtime_error);
  EXPECT_EQ(describe(*suite_, "k"), "data:before");
  ASSERT_TRUE(increment(*suite_, "n").ok());
  EXPECT_EQ(describe(*suite_, "n"), "text:1");
}

TEST_P(SuiteContractTest, UpdatesFromManyThreadsOnOneSuiteLoseNothing) {
  constexpr int kThreads = 8, kEach = 100;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kEach; ++i) ASSERT_TRUE(increment(*suite_, "n").ok());
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(describe(*suite_, "n"), "text:" + std::to_string(kThreads * kEach));
}

INSTANTIATE_TEST_SUITE_P(Implementations, SuiteContractTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Sqlite" : "InMemory"; });

TEST(InMemoryKeyValueSuiteTest, FailedWritesChangeNothingWhileReadsGoOn) {
  InMemoryKeyValueSuite suite;
  ASSERT_TRUE(suite.write("k", StoredValue::data("kept")).ok());
  suite.failNextWrites(3);
  EXPECT_FALSE(suite.write("k", StoredValue::data("lost")).ok());
  EXPECT_FALSE(suite.update("k", [](const auto&) { return std::optional(StoredValue::data("lost")); }).ok());
  EXPECT_FALSE(suite.remove("k").ok());
  EXPECT_EQ(describe(suite, "k"), "data:kept");
  EXPECT_TRUE(suite.write("k", StoredValue::data("new")).ok());
  EXPECT_EQ(describe(suite, "k"), "data:new");
}

TEST(InMemoryKeyValueSuiteTest, AFailedWriteTogetherWritesNone) {
  InMemoryKeyValueSuite suite;
  suite.failNextWrites(1);
  const StoredValue value = StoredValue::data("v");
  const KeyValueSuite::KeyedValue values[] = {{"a", value}, {"b", value}};
  EXPECT_FALSE(suite.writeTogether(values).ok());
  EXPECT_EQ(describe(suite, "a"), "absent");
  EXPECT_EQ(describe(suite, "b"), "absent");
}

TEST(InMemoryKeyValueSuiteTest, FailingSuiteChangesNothing) {
  InMemoryKeyValueSuite suite;
  ASSERT_TRUE(suite.write("k", StoredValue::data("kept")).ok());
  suite.setFailing(true);
  EXPECT_FALSE(suite.write("k", StoredValue::data("lost")).ok());
  EXPECT_FALSE(suite.update("k", [](const auto&) { return std::optional(StoredValue::data("lost")); }).ok());
  EXPECT_FALSE(suite.remove("k").ok());
  EXPECT_EQ(describe(suite, "k"), "error: app-group storage unavailable");
  EXPECT_EQ(describeStreamed(suite, "k"), "error: app-group storage unavailable");
  EXPECT_EQ(readData(suite, "k"), std::nullopt);
  suite.setFailing(false);
  EXPECT_EQ(describe(suite, "k"), "data:kept");
}

TEST(SqliteKeyValueSuiteTest, ValuesOutliveTheProcessAndAreTheOwnersAlone) {
  base::TestFolder folder;
  Device phone(base::DeviceKind::Phone, folder.path() / "phone");
  ASSERT_TRUE(openSuite(phone)->write("k", StoredValue::text("kept")).ok());
  EXPECT_EQ(describe(*openSuite(phone), "k"), "text:kept");
  namespace fs = std::filesystem;
  for (const fs::path& path : {phone.root(), phone.root() / "AppGroups", phone.appGroupFolder(kGroup)}) {
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_all) << path;
  }
  for (const fs::directory_entry& file : fs::directory_iterator(phone.appGroupFolder(kGroup))) {
    EXPECT_EQ(file.status().permissions(), fs::perms::owner_read | fs::perms::owner_write) << file.path();
  }
}

TEST(SqliteKeyValueSuiteTest, ReaderOpeningCreatesNothing) {
  base::TestFolder folder;
  Device watch(base::DeviceKind::Watch, folder.path() / "watch");
  base::Result<std::unique_ptr<KeyValueSuite>> suite =
      openAppGroupSuite(watch, kGroup, SuiteOpening::ExistingOnly);
  ASSERT_TRUE(suite.ok()) << suite.error().message;
  EXPECT_EQ(*suite, nullptr);
  EXPECT_FALSE(std::filesystem::exists(watch.root()));
  ASSERT_TRUE(openSuite(watch)->write("k", StoredValue::data("v")).ok());
  suite = openAppGroupSuite(watch, kGroup, SuiteOpening::ExistingOnly);
  ASSERT_TRUE(suite.ok());
  EXPECT_EQ(describe(**suite, "k"), "data:v");
}

TEST(SqliteKeyValueSuiteTest, FileThatIsNotASuiteFailsToOpen) {
  base::TestFolder folder;
  Device phone(base::DeviceKind::Phone, folder.path());
  ASSERT_TRUE(makePrivateFolders(phone.appGroupFolder(kGroup)).ok());
  std::ofstream(phone.appGroupFolder(kGroup) / "values.sqlite") << "this is not a database, just some text";
  base::Result<std::unique_ptr<KeyValueSuite>> suite = openAppGroupSuite(phone, kGroup);
  ASSERT_FALSE(suite.ok());
  EXPECT_THAT(suite.error().message, HasSubstr("values.sqlite"));
  suite = openAppGroupSuite(phone, kGroup, SuiteOpening::ExistingOnly);
  ASSERT_FALSE(suite.ok());
}

// A folder the owner cannot search reads as a failure, never as "nothing stored"; a suite that fails to
// open leaves no empty file behind. (Run as root, the folder's permissions do not stop the owner.)
TEST(SqliteKeyValueSuiteTest, AFolderThatCannotBeReadIsAFailureAndAFailedOpenLeavesNoFile) {
  base::TestFolder folder;
  Device phone(base::DeviceKind::Phone, folder.path() / "phone");
  ASSERT_TRUE(openSuite(phone)->write("k", StoredValue::data("v")).ok());
  // A link inside the device folder is refused, and the file made for the suite is taken away again.
  std::filesystem::create_directories(folder.path() / "elsewhere");
  std::filesystem::create_directory_symlink(folder.path() / "elsewhere",
                                            phone.appGroupFolder("group.linked"));
  base::Result<std::unique_ptr<KeyValueSuite>> linked = openAppGroupSuite(phone, "group.linked");
  EXPECT_FALSE(linked.ok());
  EXPECT_TRUE(std::filesystem::is_empty(folder.path() / "elsewhere"));
  if (::geteuid() == 0) return;
  std::filesystem::permissions(phone.root() / "AppGroups", std::filesystem::perms::none);
  base::Result<std::unique_ptr<KeyValueSuite>> reader =
      openAppGroupSuite(phone, kGroup, SuiteOpening::ExistingOnly);
  std::filesystem::permissions(phone.root() / "AppGroups", std::filesystem::perms::owner_all);
  EXPECT_FALSE(reader.ok());
}

TEST(SqliteKeyValueSuiteTest, AFolderOpenToOthersOrOfAnotherUserIsRefused) {
  base::TestFolder folder;
  Device phone(base::DeviceKind::Phone, folder.path() / "phone");
  namespace fs = std::filesystem;
  fs::create_directories(phone.appGroupFolder(kGroup));
  fs::permissions(phone.appGroupFolder(kGroup), fs::perms::owner_all | fs::perms::group_read |
                                                    fs::perms::group_exec | fs::perms::others_read |
                                                    fs::perms::others_exec);
  fs::permissions(phone.root(), fs::perms::owner_all);
  fs::permissions(phone.root() / "AppGroups", fs::perms::owner_all);
  base::Result<std::unique_ptr<KeyValueSuite>> suite = openAppGroupSuite(phone, kGroup);
  ASSERT_FALSE(suite.ok());
  EXPECT_THAT(suite.error().message, HasSubstr("others may use it (mode 0755; it must be 0700)"));
  EXPECT_FALSE(fs::exists(phone.appGroupFolder(kGroup) / "values.sqlite"));
  if (::geteuid() != 0) return;  // only root can give a folder to another user
  fs::permissions(phone.appGroupFolder(kGroup), fs::perms::owner_all);
  ASSERT_EQ(::chown(phone.appGroupFolder(kGroup).c_str(), 65534, 65534), 0);
  suite = openAppGroupSuite(phone, kGroup);
  ASSERT_FALSE(suite.ok());
  EXPECT_THAT(suite.error().message, HasSubstr("belongs to another user"));
}

TEST(SqliteKeyValueSuiteTest, ADataFolderReachedThroughALinkIsUsable) {
  base::TestFolder folder;
  std::filesystem::create_directories(folder.path() / "real-home");
  std::filesystem::create_directory_symlink(folder.path() / "real-home", folder.path() / "home");
  const Device phone = Device::inDataDir(base::DeviceKind::Phone, folder.path() / "home" / "pellory");
  ASSERT_TRUE(openSuite(phone)->write("k", StoredValue::data("v")).ok());
  EXPECT_EQ(
      describe(*openSuite(Device::inDataDir(base::DeviceKind::Phone, folder.path() / "home" / "pellory")),
               "k"),
      "data:v");
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "real-home" / "pellory" / "phone"));
}

TEST(SqliteKeyValueSuiteTest, GroupIdentifierCannotLeaveTheAppGroupsFolder) {
  base::TestFolder folder;
  Device phone(base::DeviceKind::Phone, folder.path() / "phone");
  const char* names[] = {"", ".", "..", "../escaped", "a/b", "/absolute", "a\\b", "group..x"};
  for (const char* name : names) {
    base::Result<std::unique_ptr<KeyValueSuite>> suite = openAppGroupSuite(phone, name);
    ASSERT_FALSE(suite.ok()) << name;
    EXPECT_THAT(suite.error().message, HasSubstr("invalid app-group identifier")) << name;
  }
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
  const std::string nul("group\0x", 7);
  EXPECT_FALSE(openAppGroupSuite(phone, nul).ok());
}

TEST(SqliteKeyValueSuiteTest, UpdatesFromManySuitesOfOneDeviceLoseNothing) {
  base::TestFolder folder;
  Device phone(base::DeviceKind::Phone, folder.path());
  constexpr int kThreads = 8, kEach = 50;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      std::unique_ptr<KeyValueSuite> own = openSuite(phone);  // opening races too
      ASSERT_NE(own, nullptr);
      for (int i = 0; i < kEach; ++i) ASSERT_TRUE(increment(*own, "n").ok());
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(describe(*openSuite(phone), "n"), "text:" + std::to_string(kThreads * kEach));
}

// Runs body in a child process that opens its own suite; returns the child's id.
pid_t forkWithSuite(const Device& device, const std::function<int(KeyValueSuite&)>& body) {
  pid_t child = ::fork();
  if (child == 0) {
    base::Result<std::unique_ptr<KeyValueSuite>> suite = openAppGroupSuite(device, kGroup);
    if (!suite) std::fprintf(stderr, "child: %s\n", suite.error().message.c_str());
    ::_exit(suite.ok() ? body(**suite) : 3);
  }
  return child;
}

int exitStatusOf(pid_t child) {
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// This test program started again as a writer of its own: "DIR|VALUE|close" or "DIR|VALUE|stay" writes
// VALUE under "k" in the phone's suite under DIR, then closes the suite or stops with it open. A forked
// child would not do: it inherits SQLite's record of this process's locks.
[[maybe_unused]] const bool kRunsAsWriter = [] {
  const char* job = std::getenv("PELLORY_TEST_SUITE_WRITER");
  if (job == nullptr) return false;
  const std::string text = job;
  const std::size_t first = text.find('|'), second = text.rfind('|');
  base::Result<std::unique_ptr<KeyValueSuite>> suite =
      openAppGroupSuite(Device(base::DeviceKind::Phone, text.substr(0, first)), kGroup);
  const bool written =
      suite.ok() && (*suite)->write("k", StoredValue::text(text.substr(first + 1, second - first - 1))).ok();
  if (text.substr(second + 1) == "close") suite = base::Error{"closed"};
  ::_exit(written ? 0 : 1);
}();

int writeInAProcessOfItsOwn(const Device& device, const std::string& value, const char* ending) {
  const std::string job = "PELLORY_TEST_SUITE_WRITER=" + device.root().string() + "|" + value + "|" + ending;
  char* const argv[] = {const_cast<char*>("writer"), nullptr};
  char* const environment[] = {const_cast<char*>(job.c_str()), nullptr};
  pid_t child = -1;
  if (posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, argv, environment) != 0) return -1;
  return exitStatusOf(child);
}

TEST(SqliteKeyValueSuiteTest, AnOpenSuiteSeesAnotherProcessesWriteAfterASecondOpenInItsOwnProcess) {
  base::TestFolder folder;
  Device phone(base::DeviceKind::Phone, folder.path());
  std::unique_ptr<KeyValueSuite> kept = openSuite(phone);
  ASSERT_TRUE(kept->write("k", StoredValue::text("old")).ok());
  // A second open of the same file in this process, closed again, must leave the first one's locks in
  // place: without them another process that closes its suite takes itself for the last one and
  // removes the log under the kept connection, which from then on reads a log that is gone.
  ASSERT_NE(openSuite(phone), nullptr);
  ASSERT_EQ(writeInAProcessOfItsOwn(phone, "middle", "close"), 0);
  ASSERT_EQ(writeInAProcessOfItsOwn(phone, "new", "stay"), 0);
  EXPECT_EQ(describe(*kept, "k"), "text:new");
}

TEST(SqliteKeyValueSuiteTest, TwoProcessesUpdatingAtOnceLoseNothing) {
  base::TestFolder folder;
  Device phone(base::DeviceKind::Phone, folder.path());
  constexpr int kEach = 200;
  auto incrementMany = [](const auto& add) {
    return [add](KeyValueSuite& suite) {
      for (int i = 0; i < kEach; ++i) {
        if (!add(suite, "n").ok()) return 1;
        if (!suite.write("last", StoredValue::data(std::string(1000 + i, 'w'))).ok()) return 2;
      }
      return 0;
    };
  };
  pid_t first = forkWithSuite(phone, incrementMany(increment));
  pid_t second = forkWithSuite(phone, incrementMany(incrementPiecewise));
  EXPECT_EQ(exitStatusOf(first), 0);
  EXPECT_EQ(exitStatusOf(second), 0);
  std::unique_ptr<KeyValueSuite> suite = openSuite(phone);
  EXPECT_EQ(describe(*suite, "n"), "text:" + std::to_string(2 * kEach));
  EXPECT_EQ(readData(*suite, "last"), std::string(1000 + kEach - 1, 'w'));
}

TEST(SqliteKeyValueSuiteTest, ReadsWhileAnotherProcessReplacesTheValueSeeWholeValues) {
  base::TestFolder folder;
  Device phone(base::DeviceKind::Phone, folder.path());
  const std::string shortValue(70'000, 's'), longValue(140'000, 'l');
  std::unique_ptr<KeyValueSuite> suite = openSuite(phone);
  ASSERT_TRUE(suite->write("big", StoredValue::data(shortValue)).ok());
  // Removing and writing again moves the value to another row: a read must find the row and read
  // the value of one and the same moment.
  pid_t writer = forkWithSuite(phone, [&](KeyValueSuite& own) {
    for (int i = 0; i < 300; ++i) {
      if (!own.remove("big").ok()) return 1;
      if (!own.write("big", StoredValue::data(i % 2 == 0 ? longValue : shortValue)).ok()) return 2;
    }
    return 0;
  });
  int status = 0, whole = 0;
  while (::waitpid(writer, &status, WNOHANG) == 0) {
    const std::string seen = describe(*suite, "big");
    if (seen == "absent") continue;
    ASSERT_TRUE(seen == "data:" + shortValue || seen == "data:" + longValue) << seen.substr(0, 80);
    ++whole;
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_GT(whole, 0);
}

TEST(SqliteKeyValueSuiteTest, ValuesOfAFirstLayoutSuiteAreKept) {
  base::TestFolder folder;
  Device phone(base::DeviceKind::Phone, folder.path());
  ASSERT_TRUE(makePrivateFolders(phone.appGroupFolder(kGroup)).ok());
  sqlite3* old = nullptr;
  ASSERT_EQ(sqlite3_open((phone.appGroupFolder(kGroup) / "values.sqlite").c_str(), &old), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(old,
                         "CREATE TABLE entries (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL,"
                         " value BLOB NOT NULL) WITHOUT ROWID;"
                         "INSERT INTO entries VALUES ('k', 1, CAST('kept' AS BLOB)), ('d', 0, x'00ff')",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(old);
  std::unique_ptr<KeyValueSuite> suite = openSuite(phone);
  EXPECT_EQ(describe(*suite, "k"), "text:kept");
  EXPECT_EQ(describe(*suite, "d"), std::string("data:\0\xff", 7));
  ASSERT_TRUE(increment(*suite, "n").ok());
  EXPECT_EQ(describe(*openSuite(phone), "n"), "text:1");
}

// How a test's writer stores its value: with one write, or piecewise.
// Together: the value, with its first byte under "beside" in the same step.
enum class Storing { Whole, Piecewise, Together };

base::Status store(KeyValueSuite& suite, std::string_view key, const std::string& value, Storing how) {
  if (how == Storing::Whole) return suite.write(key, StoredValue::data(value));
  if (how == Storing::Together) {
    const StoredValue whole = StoredValue::data(value), first = StoredValue::data(value.substr(0, 1));
    const KeyValueSuite::KeyedValue values[] = {{key, whole}, {"beside", first}};
    return suite.writeTogether(values);
  }
  return suite.updatePiecewise(key, [&value](auto) { return std::optional(piecewise(value, value.size())); });
}

std::uintmax_t logSize(const Device& device) {
  std::error_code error;
  const std::uintmax_t size =
      std::filesystem::file_size(device.appGroupFolder(kGroup) / "values.sqlite-wal", error);
  return error ? 0 : size;
}

// Each update runs in its own process that ends without closing the suite, as a widget extension's
// does: nothing but the writer itself keeps the log short.
TEST(SqliteKeyValueSuiteTest, LargeValuesRewrittenByShortLivedProcessesLeaveAShortLog) {
  base::TestFolder folder;
  Device phone(base::DeviceKind::Phone, folder.path());
  constexpr std::size_t kSnapshotSize = 6 << 20;
  ASSERT_TRUE(openSuite(phone)->write("big", StoredValue::data(std::string(kSnapshotSize, 'a'))).ok());
  for (int tap = 1; tap <= 50; ++tap) {
    // Every other tap stores its value piecewise.
    const Storing how = tap % 2 == 0 ? Storing::Whole : Storing::Piecewise;
    pid_t child = forkWithSuite(phone, [how](KeyValueSuite& suite) {
      std::optional<std::string> value = readData(suite, "big");
      if (!value || value->empty()) return 2;
      value->front() = value->front() == 'a' ? 'b' : 'a';
      return store(suite, "big", *value, how) ? 0 : 1;
    });
    ASSERT_EQ(exitStatusOf(child), 0) << "tap " << tap;
    ASSERT_LT(logSize(phone), 2u << 20) << "after tap " << tap;
  }
  EXPECT_EQ(readData(*openSuite(phone), "big")->front(), 'a');
}

TEST(SqliteKeyValueSuiteTest, SuiteOpenedOnALongLogCutsIt) {
  base::TestFolder folder;
  Device phone(base::DeviceKind::Phone, folder.path());
  ASSERT_NE(openSuite(phone), nullptr);
  // A writer that never folds its log and stops without closing, as an older version of this
  // program did.
  pid_t child = ::fork();
  if (child == 0) {
    sqlite3* raw = nullptr;
    const std::string file = (phone.appGroupFolder(kGroup) / "values.sqlite").string();
    if (sqlite3_open(file.c_str(), &raw) != SQLITE_OK) ::_exit(1);
    sqlite3_exec(raw, "PRAGMA wal_autocheckpoint=0", nullptr, nullptr, nullptr);
    for (int i = 0; i < 40; ++i) {
      const std::string sql =
          "INSERT OR REPLACE INTO suite_values VALUES ('big', 0, CAST(printf('%.*c', 1048576, 'a') || '" +
          std::string(i % 2 == 0 ? "c" : "b") + "' AS BLOB))";
      if (sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) ::_exit(2);
    }
    ::_exit(0);
  }
  ASSERT_EQ(exitStatusOf(child), 0);
  ASSERT_GT(logSize(phone), 30u << 20);
  std::unique_ptr<KeyValueSuite> suite = openSuite(phone);
  EXPECT_LT(logSize(phone), 1u << 20);
  EXPECT_EQ(readData(*suite, "big")->back(), 'b');
}

// What goes wrong with the writer's file system at the chosen write.
enum class Fault { Kill, FullDisk };

// Stores the value in a child process whose file system kills it, or is full, from the given write on
// (0: never); returns the child's exit status (0 stored, 1 told that it failed, 128 + SIGKILL killed)
// and, when it lived, the number of file writes the value took.
std::pair<int, int> storeInChild(const Device& device, const std::string& value, Storing how, Fault fault,
                                 int at) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return {-1, 0};
  pid_t writer = ::fork();
  if (writer == 0) {
    ::close(pipeEnds[0]);
    fault == Fault::Kill ? killProcessAtSqliteWrite(at) : failSqliteWritesFrom(at);
    base::Result<std::unique_ptr<KeyValueSuite>> suite = openAppGroupSuite(device, kGroup);
    if (!suite) ::_exit(2);
    if (!store(**suite, "big", value, how)) ::_exit(1);
    const int writes = sqliteWritesCounted();
    ::_exit(::write(pipeEnds[1], &writes, sizeof writes) == sizeof writes ? 0 : 2);
  }
  ::close(pipeEnds[1]);
  int writes = 0;
  if (::read(pipeEnds[0], &writes, sizeof writes) != sizeof writes) writes = 0;
  ::close(pipeEnds[0]);
  return {exitStatusOf(writer), writes};
}

TEST(SqliteKeyValueSuiteTest, WriterKilledOrOutOfRoomAtAnyWriteLeavesAWholeValueAndSaysWhich) {
  constexpr std::size_t kSize = 1 << 20;  // a value of many pages, so a write is many file writes
  for (const Storing how : {Storing::Whole, Storing::Piecewise, Storing::Together}) {
    const char* name = how == Storing::Whole ? "whole" : how == Storing::Piecewise ? "piecewise" : "together";
    base::TestFolder folder;
    Device phone(base::DeviceKind::Phone, folder.path());
    ASSERT_TRUE(store(*openSuite(phone), "big", std::string(kSize, 'a'), how).ok());
    const auto [status, writesPerValue] = storeInChild(phone, std::string(kSize, 'b'), how, Fault::Kill, 0);
    ASSERT_EQ(status, 0) << name;
    ASSERT_GT(writesPerValue, 2) << name;

    char last = 'b';
    for (int at = 1; at <= writesPerValue; ++at) {
      for (const Fault fault : {Fault::Kill, Fault::FullDisk}) {
        const std::string where = std::string(name) + (fault == Fault::Kill ? ", killed" : ", full") +
                                  " at write " + std::to_string(at) + " of " + std::to_string(writesPerValue);
        const char fill = last == 'z' ? 'c' : static_cast<char>(last + 1);
        const auto [ended, unused] = storeInChild(phone, std::string(kSize, fill), how, fault, at);
        if (fault == Fault::Kill) {
          EXPECT_EQ(ended, 128 + SIGKILL) << where;
        } else {
          EXPECT_THAT(ended, ::testing::AnyOf(0, 1)) << where;
        }

        std::optional<std::string> value = readData(*openSuite(phone), "big");
        ASSERT_TRUE(value.has_value()) << where;
        ASSERT_EQ(value->size(), kSize) << where;
        EXPECT_EQ(value->find_first_not_of(value->front()), std::string::npos) << where;
        EXPECT_THAT(value->front(), ::testing::AnyOf(last, fill)) << where;
        if (how == Storing::Together) {
          EXPECT_EQ(readData(*openSuite(phone), "beside"), value->substr(0, 1))
              << where << ": both or neither";
        }
        if (fault == Fault::FullDisk) {
          EXPECT_EQ(value->front() == fill, ended == 0) << where << ": told so";
        }
        last = value->front();
      }
    }
  }
}

}  // namespace
}  // namespace pellory::storage
