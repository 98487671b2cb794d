#include "platform/storage/persistent_container.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "platform/base/test_folder.h"
#include "platform/storage/killing_vfs_for_test.h"
#include "platform/storage/private_files.h"

namespace pellory::storage {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A model like an application's: two entities with attributes of every store type.
const ManagedObjectModel& sampleModel() {
  using enum AttributeType;
  static const ManagedObjectModel model("Pellory", {
                                                       {"GoalEntity",
                                                        "GoalEntity",
                                                        {
                                                            {"activeDays", transformableSet},
                                                            {"archivedAt", date},
                                                            {"creationDate", date},
                                                            {"defaultNotificationIDs", transformableArray},
                                                            {"defaultNotificationIsOn", boolean},
                                                            {"displayOrder", integer64},
                                                            {"goal", integer64},
                                                            {"title", text},
                                                        }},
                                                       {"TaskEntity",
                                                        "TaskEntity",
                                                        {
                                                            {"files", binaryData},
                                                            {"repeatRule", integer16},
                                                            {"title", text},
                                                        }},
                                                   });
  return model;
}

// Loads every store and returns the load errors as "<code> <reason>" lines.
std::vector<std::string> load(PersistentContainer& container) {
  std::vector<std::string> errors;
  container.loadPersistentStores(
      [&](const PersistentStoreDescription&, const std::optional<StoreError>& error) {
        if (error) errors.push_back(std::to_string(error->code) + " " + error->reason);
      });
  return errors;
}

class PersistentContainerTest : public ::testing::Test {
 protected:
  base::TestFolder dataArea_;
};

TEST_F(PersistentContainerTest, OpensAtTheDefaultLocationAndPinsOnlyOnceLoaded) {
  PersistentContainer container("Pellory", sampleModel(), dataArea_.path());
  container.persistentStoreDescriptions().front().setOption(true, kPersistentHistoryTrackingKey);
  container.viewContext().setAutomaticallyMergesChangesFromParent(true);
  container.viewContext().setMergePolicy(MergePolicy::mergeByPropertyObjectTrump);
  const base::Status earlyPin =
      container.viewContext().setQueryGenerationFromToken(QueryGenerationToken::current());
  EXPECT_FALSE(earlyPin.ok());
  EXPECT_EQ(describeContainer(container, dataArea_.path()),
            "container \"Pellory\" plain\n"
            "store 0: SQLite Library/Application Support/Pellory.sqlite NSPersistentHistoryTrackingKey=true "
            "not loaded\n"
            "viewContext: automaticallyMergesChangesFromParent=true "
            "mergePolicy=NSMergeByPropertyObjectTrumpMergePolicy queryGeneration=unpinned\n");

  EXPECT_THAT(load(container), ElementsAre());
  EXPECT_TRUE(std::filesystem::exists(dataArea_.path() / "Library/Application Support/Pellory.sqlite"));
  EXPECT_TRUE(container.viewContext().setQueryGenerationFromToken(QueryGenerationToken::current()).ok());
  EXPECT_THAT(describeContainer(container, dataArea_.path()),
              HasSubstr("Pellory.sqlite NSPersistentHistoryTrackingKey=true loaded\n"));
  EXPECT_THAT(describeContainer(container, dataArea_.path()), HasSubstr("queryGeneration=current"));
}

TEST_F(PersistentContainerTest, RecordsKeepEveryKindOfValueAcrossContainers) {
  const AttributeValues goal = {
      {"title", std::string("Yoga")},
      {"activeDays", ValueSet{{"2", "4", "6"}}},
      {"defaultNotificationIDs", ValueArray{{"n2", "n1"}}},
      {"creationDate", calendar::Instant(std::chrono::seconds(1'741'168'800))},
      {"defaultNotificationIsOn", true},
      {"displayOrder", std::int64_t{-3}},
  };
  ManagedObjectID id;
  {
    PersistentContainer container("Pellory", sampleModel(), dataArea_.path());
    ASSERT_THAT(load(container), ElementsAre());
    base::Result<ManagedObjectID> inserted = container.viewContext().insert("GoalEntity", goal);
    ASSERT_TRUE(inserted.ok()) << inserted.error().message;
    id = *inserted;
    ASSERT_TRUE(container.viewContext()
                    .insert("TaskEntity",
                            {{"files", BinaryData{std::string("\0\1", 2)}}, {"repeatRule", std::int64_t{7}}})
                    .ok());
  }
  EXPECT_THAT(id.uri, ::testing::MatchesRegex("x-coredata://[0-9A-F-]{36}/GoalEntity/p1"));

  PersistentContainer reopened("Pellory", sampleModel(), dataArea_.path());
  ASSERT_THAT(load(reopened), ElementsAre());
  ManagedObjectContext& context = reopened.viewContext();
  const base::Result<ManagedObject> read = context.object(id);
  ASSERT_TRUE(read.ok()) << read.error().message;
  for (const auto& [name, value] : goal) EXPECT_EQ(read->value(name), value) << name;
  EXPECT_EQ(read->value("archivedAt"), AttributeValue{});
  EXPECT_FALSE(read->mirrored);

  ASSERT_TRUE(
      context.update(id, {{"title", std::string("Stretch")}, {"archivedAt", calendar::Instant{}}}).ok());
  const base::Result<std::vector<ManagedObject>> goals = context.fetch(FetchRequest{"GoalEntity"});
  ASSERT_TRUE(goals.ok());
  ASSERT_EQ(goals->size(), 1u);
  EXPECT_EQ(goals->front().value("title"), AttributeValue{std::string("Stretch")});
  EXPECT_EQ(goals->front().value("activeDays"), goal.at("activeDays"));
  EXPECT_EQ(goals->front(), *read) << "the same object, whatever its values";

  const base::Result<std::vector<ManagedObject>> tasks = context.fetch(FetchRequest{"TaskEntity"});
  ASSERT_TRUE(tasks.ok());
  ASSERT_EQ(tasks->size(), 1u);
  EXPECT_EQ(tasks->front().value("files"), AttributeValue{BinaryData{std::string("\0\1", 2)}});

  ASSERT_TRUE(context.remove(id).ok());
  EXPECT_FALSE(context.object(id).ok());
}

TEST_F(PersistentContainerTest, RefusesWhatTheModelDoesNotAllow) {
  PersistentContainer container("Pellory", sampleModel(), dataArea_.path());
  ManagedObjectContext& context = container.viewContext();
  EXPECT_EQ(context.insert("GoalEntity", {}).error().message, "the context has no loaded persistent store");
  ASSERT_THAT(load(container), ElementsAre());
  const ManagedObjectID id = *context.insert("GoalEntity", {});
  const std::string storeID = id.uri.substr(0, id.uri.find("/GoalEntity"));

  const struct {
    const char* entity;
    AttributeValues values;
    const char* error;
  } badInserts[] = {
      {"Goal", {}, "the model \"Pellory\" has no entity \"Goal\""},
      {"GoalEntity", {{"name", std::string("x")}}, "GoalEntity has no attribute \"name\""},
      {"GoalEntity", {{"title", true}}, "GoalEntity.title: the value does not fit String"},
      {"GoalEntity",
       {{"activeDays", ValueArray{}}},
       "GoalEntity.activeDays: the value does not fit Transformable (set)"},
      {"TaskEntity",
       {{"repeatRule", std::int64_t{40'000}}},
       "TaskEntity.repeatRule: the value does not fit Integer 16"},
      {"TaskEntity",
       {{"title\" TEXT); DROP TABLE GoalEntity; --", std::string()}},
       "TaskEntity has no attribute \"title\" TEXT); DROP TABLE GoalEntity; --\""},
  };
  for (const auto& [entity, values, error] : badInserts) {
    const base::Result<ManagedObjectID> inserted = context.insert(entity, values);
    ASSERT_FALSE(inserted.ok()) << error;
    EXPECT_EQ(inserted.error().message, error);
  }

  for (const std::string& unknown :
       {storeID + "/GoalEntity/p2", storeID + "/GoalEntity/p0", storeID + "/GoalEntity/p1x",
        storeID + "/Goal/p1", std::string("x-coredata://00000000-0000-0000-0000-000000000000/GoalEntity/p1"),
        std::string("p1")}) {
    EXPECT_FALSE(context.object({unknown}).ok()) << unknown;
    EXPECT_FALSE(context.update({unknown}, {{"title", std::string("x")}}).ok()) << unknown;
    EXPECT_FALSE(context.remove({unknown}).ok()) << unknown;
  }
  EXPECT_TRUE(context.object(id).ok()) << "the refused writes left the store intact";
}

TEST_F(PersistentContainerTest, ReportsStoresThatCannotBeLoaded) {
  const auto storeFile = PersistentContainer::defaultDirectory(dataArea_.path()) / "Pellory.sqlite";
  const ManagedObjectModel otherModel("Pellory",
                                      {{"GoalEntity", "GoalEntity", {{"title", AttributeType::text}}}});
  {
    PersistentContainer older("Pellory", otherModel, dataArea_.path());
    ASSERT_THAT(load(older), ElementsAre());
  }
  PersistentContainer container("Pellory", sampleModel(), dataArea_.path());
  EXPECT_THAT(
      load(container),
      ElementsAre("134100 The model used to open the store is incompatible with the one used to create the "
                  "store."));
  EXPECT_FALSE(container.isLoaded(storeFile));

  std::filesystem::remove_all(storeFile.parent_path());
  ASSERT_TRUE(makePrivateFolders(storeFile.parent_path()).ok());
  std::ofstream(storeFile) << std::string(4096, 'x');
  PersistentContainer garbage("Pellory", sampleModel(), dataArea_.path());
  std::optional<StoreError> error;
  garbage.loadPersistentStores([&](const auto&, const std::optional<StoreError>& e) { error = e; });
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->description(),
            "Error Domain=NSCocoaErrorDomain Code=256 \"The file couldn’t be opened.\"");
  EXPECT_THAT(error->userInfoDescription(), HasSubstr("\"NSSQLiteErrorDomain\": \"26\""));

  std::ofstream(dataArea_.path() / "blocked") << "a file where a folder should be";
  PersistentContainer blocked("Pellory", sampleModel(), dataArea_.path() / "blocked");
  EXPECT_THAT(load(blocked), ElementsAre("512 The folder of the store couldn’t be created."));
}

TEST_F(PersistentContainerTest, HistoryTrackingRecordsEveryChange) {
  for (const bool tracking : {true, false}) {
    base::TestFolder area;
    PersistentContainer container("Pellory", sampleModel(), area.path());
    container.persistentStoreDescriptions().front().setOption(tracking, kPersistentHistoryTrackingKey);
    ASSERT_THAT(load(container), ElementsAre());
    ManagedObjectContext& context = container.viewContext();
    const ManagedObjectID goal = *context.insert("GoalEntity", {});
    ASSERT_TRUE(context.update(goal, {{"goal", std::int64_t{3}}}).ok());
    ASSERT_TRUE(context.remove(goal).ok());
    (void)*context.insert("TaskEntity", {});
    if (tracking) {
      EXPECT_THAT(*context.history(), ElementsAre("insert GoalEntity p1", "update GoalEntity p1",
                                                  "delete GoalEntity p1", "insert TaskEntity p1"));
    } else {
      EXPECT_THAT(*context.history(), ElementsAre());
    }
  }
}

TEST_F(PersistentContainerTest, ChangesSavedWithAReceiptAreSavedOnceAndAllOrNothing) {
  PersistentContainer container("Pellory", sampleModel(), dataArea_.path());
  ASSERT_THAT(load(container), ElementsAre());
  ManagedObjectContext& context = container.viewContext();
  auto goalCount = [&] { return context.fetch(FetchRequest{"GoalEntity"})->size(); };
  auto twoGoals = [&]() -> base::Status {
    for (int i = 0; i < 2; ++i) {
      if (auto inserted = context.insert("GoalEntity", {}); !inserted) return inserted.error();
    }
    return {};
  };
  EXPECT_EQ(context.saveTogether("watch:1", twoGoals).value(), true);
  EXPECT_EQ(context.saveTogether("watch:1", twoGoals).value(), false) << "a repeat changes nothing";
  EXPECT_EQ(goalCount(), 2u);
  auto failsHalfWay = [&]() -> base::Status {
    (void)context.insert("GoalEntity", {});
    return base::Error{"the second change failed"};
  };
  EXPECT_FALSE(context.saveTogether("watch:2", failsHalfWay).ok());
  EXPECT_EQ(goalCount(), 2u) << "the first change went with the failed one";
  EXPECT_EQ(context.saveTogether("watch:2", twoGoals).value(), true) << "and so did the receipt";
  EXPECT_EQ(goalCount(), 4u);
}

// Changes saved atomically are all there or none of them, wherever their process is killed.
TEST_F(PersistentContainerTest, ChangesSavedAtomicallyAreAllOrNothingWhereverTheProcessIsKilled) {
  constexpr std::size_t kGoals = 5;
  {
    PersistentContainer made("Pellory", sampleModel(), dataArea_.path());
    ASSERT_THAT(load(made), ElementsAre());
  }
  auto goalCount = [&] {
    PersistentContainer container("Pellory", sampleModel(), dataArea_.path());
    return load(container).empty() ? container.viewContext().fetch(FetchRequest{"GoalEntity"})->size() : 99;
  };
  std::size_t expected = 0;
  for (int killAt = 1;; ++killAt) {
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
      killProcessAtSqliteWrite(killAt);
      PersistentContainer container("Pellory", sampleModel(), dataArea_.path());
      (void)load(container);
      ManagedObjectContext& context = container.viewContext();
      const base::Status saved = context.saveAtomically([&]() -> base::Status {
        for (std::size_t i = 0; i < kGoals; ++i) {
          if (auto inserted = context.insert("GoalEntity", {}); !inserted) return inserted.error();
        }
        return {};
      });
      ::_exit(saved ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    const std::size_t count = goalCount();
    EXPECT_TRUE(count == expected || count == expected + kGoals)
        << count << " goals, killed at write " << killAt;
    expected = count;
    if (WIFEXITED(status)) {
      EXPECT_EQ(WEXITSTATUS(status), 0);
      EXPECT_GT(killAt, 2) << "the save made writes to be killed at";
      break;
    }
  }
}

TEST_F(PersistentContainerTest, OnlyTheNewestReceiptsAreKept) {
  PersistentContainer container("Pellory", sampleModel(), dataArea_.path());
  container.persistentStoreDescriptions().front().rememberedReceipts = 2;
  ASSERT_THAT(load(container), ElementsAre());
  ManagedObjectContext& context = container.viewContext();
  auto nothing = [] { return base::Status::success(); };
  for (const char* receipt : {"watch:1", "watch:2", "watch:3"}) {
    ASSERT_EQ(context.saveTogether(receipt, nothing).value(), true) << receipt;
  }
  EXPECT_EQ(context.saveTogether("watch:3", nothing).value(), false) << "a recent repeat is still one";
  EXPECT_EQ(context.saveTogether("watch:2", nothing).value(), false);
  EXPECT_EQ(context.saveTogether("watch:1", nothing).value(), true) << "beyond the bound it counts as new";
}

// Keeping its records, a caller opens only a store this program made: a missing, truncated or foreign
// file is refused as no store (and left as it was), a store made before is opened as it is.
TEST_F(PersistentContainerTest, AnExistingOnlyOpeningTakesOnlyAStoreThisProgramMade) {
  const auto storeFile = PersistentContainer::defaultDirectory(dataArea_.path()) / "Pellory.sqlite";
  auto openExisting = [&] {
    PersistentContainer container("Pellory", sampleModel(), dataArea_.path());
    container.persistentStoreDescriptions().front().opening = StoreOpening::ExistingOnly;
    std::optional<StoreError> error;
    container.loadPersistentStores([&](const auto&, const std::optional<StoreError>& e) { error = e; });
    if (!error) return std::string("loaded");
    std::string reason;
    for (const auto& [key, value] : error->userInfo) {
      if (key == "reason") reason = value;
    }
    return (error->isNoStore() ? "no store: " : "failed: ") + reason;
  };
  EXPECT_EQ(openExisting(), "no store: it does not exist");
  EXPECT_FALSE(std::filesystem::exists(dataArea_.path() / "Library")) << "nothing is made";
  {
    PersistentContainer made("Pellory", sampleModel(), dataArea_.path());
    ASSERT_THAT(load(made), ElementsAre());
    ASSERT_TRUE(made.viewContext().insert("GoalEntity", {{"title", std::string("Read")}}).ok());
  }
  EXPECT_EQ(openExisting(), "loaded");
  std::filesystem::resize_file(storeFile, 0);
  std::filesystem::remove(storeFile.string() + "-wal");
  EXPECT_EQ(openExisting(), "no store: it is empty (0 bytes)");
  EXPECT_EQ(std::filesystem::file_size(storeFile), 0u) << "the refused file is left as it was";
  std::filesystem::remove(storeFile);
  sqlite3* foreign = nullptr;
  ASSERT_EQ(sqlite3_open(storeFile.c_str(), &foreign), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(foreign, "CREATE TABLE notes (text TEXT)", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(foreign);
  EXPECT_EQ(openExisting(), "no store: it holds no store of this program");
}

// A store that cannot be written (here: no file may grow, as on a full disk) fails to open and leaves
// neither a file nor the folders made for it.
TEST_F(PersistentContainerTest, AFailedOpenLeavesNothingBehind) {
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_FSIZE, &none);
    PersistentContainer container("Pellory", sampleModel(), dataArea_.path());
    ::_exit(load(container).size() == 1 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the open did not fail";
  EXPECT_TRUE(std::filesystem::is_empty(dataArea_.path()));
}

TEST_F(PersistentContainerTest, TheMirroredVariantMarksItsRecords) {
  auto container =
      PersistentContainer::cloudMirrored("Pellory", sampleModel(), dataArea_.path(), "iCloud.app.pellory");
  EXPECT_THAT(describeContainer(*container, dataArea_.path()),
              HasSubstr("container \"Pellory\" mirrored to iCloud.app.pellory\n"));
  ASSERT_THAT(load(*container), ElementsAre());
  const ManagedObjectID id = *container->viewContext().insert("TaskEntity", {{"title", std::string("Call")}});
  EXPECT_TRUE(container->viewContext().object(id)->mirrored);
}

}  // namespace
}  // namespace pellory::storage
