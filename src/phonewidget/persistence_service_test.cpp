#include "phonewidget/persistence_service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "daymodel/snapshot_json.h"
#include "phonewidget/testing/test_phone.h"
#include "platform/storage/private_files.h"

namespace pellory::phonewidget {
namespace {

using testing::describeSnapshot;
using ::testing::HasSubstr;

class PersistenceServiceTest : public ::testing::Test {
 protected:
  std::unique_ptr<storage::KeyValueSuite> suite() const {
    return std::move(storage::openAppGroupSuite(phone_.device, daymodel::build::kAppGroupID).value());
  }
  void store(const storage::StoredValue& value) const {
    ASSERT_TRUE(suite()->write(daymodel::kWidgetSharableDataKey, value).ok());
  }
  void store(const daymodel::WidgetSharable& snapshot) const {
    store(storage::StoredValue::data(daymodel::encodeWidgetSharable(snapshot)));
  }
  std::optional<storage::StoredValue> stored() const {
    return suite()->read(daymodel::kWidgetSharableDataKey).value();
  }
  std::string storedSnapshot() const {
    const auto snapshot = daymodel::decodeWidgetSharable(stored().value().bytes);
    return snapshot ? describeSnapshot(*snapshot) : "unreadable: " + snapshot.error().message;
  }
  std::string dataArea() const {
    return phone_.device.containerFolder(daymodel::build::kPhoneWidgetExtensionBundleID).string();
  }

  testing::TestPhone phone_;
  std::ostringstream out_;
  std::ostringstream err_;
};

TEST_F(PersistenceServiceTest, WithoutACloudAccountOpensAPlainStoreAndSaysSo) {
  PersistenceService service(phone_.environment(out_, err_));
  EXPECT_EQ(out_.str(), std::string(kNoCloudAccountLine) + "\n");
  EXPECT_EQ(err_.str(), "");
  EXPECT_EQ(service.groupID(), daymodel::build::kAppGroupID);
  EXPECT_EQ(service.widgetSharableDataKey(), "widgetSharableData");
  EXPECT_EQ(storage::describeContainer(service.container(), dataArea()),
            "container \"Pellory\" plain\n"
            "store 0: SQLite Library/Application Support/Pellory.sqlite NSPersistentHistoryTrackingKey=true "
            "loaded\n"
            "viewContext: automaticallyMergesChangesFromParent=true "
            "mergePolicy=NSMergeByPropertyObjectTrumpMergePolicy queryGeneration=unpinned\n");
  EXPECT_EQ(&service.context(), &service.container().viewContext());
}

TEST_F(PersistenceServiceTest, WithACloudAccountOpensAMirroredStoreSilently) {
  storage::DeviceSettings settings;
  settings.cloudAccount = true;
  ASSERT_TRUE(phone_.device.saveSettings(settings).ok());
  PersistenceService service(phone_.environment(out_, err_));
  EXPECT_EQ(out_.str(), "");
  EXPECT_EQ(storage::describeContainer(service.container(), dataArea()),
            "container \"Pellory\" mirrored to iCloud.app.pellory\n"
            "store 0: SQLite Library/Application Support/Pellory.sqlite NSPersistentHistoryTrackingKey=true "
            "loaded\n"
            "viewContext: automaticallyMergesChangesFromParent=true "
            "mergePolicy=NSMergeByPropertyObjectTrumpMergePolicy queryGeneration=unpinned\n");
}

TEST_F(PersistenceServiceTest, AStoreThatFailsToLoadIsReportedAndTheSnapshotStillWorks) {
  ASSERT_TRUE(storage::makePrivateFolders(dataArea()).ok());
  std::ofstream(std::filesystem::path(dataArea()) / "Library") << "a file where a folder should be";
  PersistenceService service(phone_.environment(out_, err_));
  EXPECT_THAT(err_.str(),
              ::testing::StartsWith("Unresolved error Error Domain=NSCocoaErrorDomain Code=512 \"The "
                                    "folder of the store couldn’t be created.\", [\"NSFilePath\": "));
  EXPECT_THAT(storage::describeContainer(service.container(), dataArea()), HasSubstr("not loaded"));

  EXPECT_TRUE(service.toggleTaskInSnapshot("T1").ok());
  EXPECT_EQ(storedSnapshot(), "| | flagged");
}

TEST_F(PersistenceServiceTest, TogglesRewriteTheStoredSnapshot) {
  daymodel::WidgetSharable snapshot = daymodel::WidgetSharable::empty();
  snapshot.tasks = {{"Call", "Color-1", "2025-03-05", false, "T1"},
                    {"Mail", "Color-2", "2025-03-05", false, "T1"}};
  snapshot.goals = {{"Yoga", "Color-3", {}, "G1", std::nullopt}};
  store(snapshot);
  PersistenceService service(phone_.environment(out_, err_));
  EXPECT_EQ(describeSnapshot(service.loadWidgetSharable()), "T1:open T1:open | G1{} | clean");

  const struct {
    std::function<base::Status()> toggle;
    const char* stored;
  } steps[] = {
      {[&] { return service.toggleTaskInSnapshot("T1"); }, "T1:done T1:done | G1{} | flagged"},
      {[&] { return service.toggleGoalInSnapshot("G1"); }, "T1:done T1:done | G1{2025-03-05:true} | flagged"},
      {[&] { return service.toggleGoalInSnapshot("G1", testing::march5() - std::chrono::days(4)); },
       "T1:done T1:done | G1{2025-03-01:true,2025-03-05:true} | flagged"},
      {[&] {
         phone_.clock->set(testing::march5() + std::chrono::hours(24));
         return service.toggleGoalInSnapshot("G1");
       },
       "T1:done T1:done | G1{2025-03-01:true,2025-03-05:true,2025-03-06:true} | flagged"},
      {[&] { return service.toggleTaskInSnapshot("nothing"); },
       "T1:done T1:done | G1{2025-03-01:true,2025-03-05:true,2025-03-06:true} | flagged"},
  };
  for (const auto& [toggle, expected] : steps) {
    EXPECT_TRUE(toggle().ok());
    EXPECT_EQ(storedSnapshot(), expected);
  }
}

TEST_F(PersistenceServiceTest, ToggleLeavesAStoredValueThatDoesNotDecodeUntouchedAndSaysSo) {
  PersistenceService service(phone_.environment(out_, err_));
  for (const storage::StoredValue& unreadable :
       {storage::StoredValue::data(R"({"tasks": [{"title": 3}], "goals": []})"),
        storage::StoredValue::text(R"({"tasks": [], "goals": []})")}) {
    store(unreadable);
    EXPECT_FALSE(service.toggleTaskInSnapshot("T1").ok());
    EXPECT_FALSE(service.toggleGoalInSnapshot("G1").ok());
    EXPECT_EQ(stored(), unreadable);
    EXPECT_EQ(describeSnapshot(service.loadWidgetSharable()), "| | clean");
    EXPECT_FALSE(service.lastLoadStatus().ok());
    EXPECT_FALSE(service.readWidgetSharable().ok());
  }
}

TEST_F(PersistenceServiceTest, NothingStoredReadsAsEmptyAndABrokenSuiteAsAnError) {
  PersistenceService service(phone_.environment(out_, err_));
  ASSERT_TRUE(service.readWidgetSharable().ok());
  EXPECT_EQ(describeSnapshot(service.readWidgetSharable().value()), "| | clean");
  EXPECT_FALSE(std::filesystem::exists(phone_.device.appGroupFolder(daymodel::build::kAppGroupID)));

  ASSERT_TRUE(storage::makePrivateFolders(phone_.device.appGroupFolder(daymodel::build::kAppGroupID)).ok());
  std::ofstream(phone_.device.appGroupFolder(daymodel::build::kAppGroupID) / "values.sqlite")
      << "not a suite at all";
  PersistenceService broken(phone_.environment(out_, err_));
  EXPECT_FALSE(broken.readWidgetSharable().ok());
  EXPECT_EQ(describeSnapshot(broken.loadWidgetSharable()), "| | clean");
  EXPECT_FALSE(broken.lastLoadStatus().ok());
  EXPECT_FALSE(broken.toggleTaskInSnapshot("T1").ok());
}

// The suite that fails one write, as a full disk does: the tap that met it hears so and changes
// nothing; the next one is written.
TEST_F(PersistenceServiceTest, AWriteThatFailsReachesTheToggleAndTheNextOneIsWritten) {
  auto memory = std::make_shared<storage::InMemoryKeyValueSuite>();
  widgetkit::ExtensionEnvironment environment = phone_.environment(out_, err_);
  environment.openSuite = [memory](const storage::Device&, const std::string&, storage::SuiteOpening) {
    return base::Result<std::unique_ptr<storage::KeyValueSuite>>(
        std::make_unique<testing::SharedSuite>(memory));
  };
  PersistenceService service(environment);
  memory->failNextWrites(1);
  const base::Status failed = service.toggleTaskInSnapshot("T1");
  ASSERT_FALSE(failed.ok());
  EXPECT_THAT(failed.error().message, HasSubstr("full"));
  EXPECT_FALSE(memory->read(daymodel::kWidgetSharableDataKey).value().has_value());
  EXPECT_TRUE(service.toggleTaskInSnapshot("T1").ok());
  EXPECT_EQ(describeSnapshot(service.loadWidgetSharable()), "| | flagged");
  EXPECT_TRUE(service.lastLoadStatus().ok());
}

TEST_F(PersistenceServiceTest, AMissingSuiteReadsAsEmptyAndWritesNothing) {
  widgetkit::ExtensionEnvironment environment = phone_.environment(out_, err_);
  int opened = 0;
  environment.openSuite =
      [&opened](const storage::Device&, const std::string&,
                storage::SuiteOpening) -> base::Result<std::unique_ptr<storage::KeyValueSuite>> {
    ++opened;
    return base::Error{"the app group is not available"};
  };
  PersistenceService service(environment);
  EXPECT_EQ(describeSnapshot(service.loadWidgetSharable()), "| | clean");
  EXPECT_THAT(service.lastLoadStatus().error().message, HasSubstr("not available"));
  EXPECT_FALSE(service.toggleTaskInSnapshot("T1").ok());
  EXPECT_FALSE(service.toggleGoalInSnapshot("G1").ok());
  EXPECT_EQ(opened, 3);
  EXPECT_FALSE(stored().has_value());
}

// Many threads in two processes each tick their own items at once; every tick must arrive.
TEST_F(PersistenceServiceTest, ConcurrentTogglesInThreadsAndProcessesLoseNoTick) {
  constexpr int kThreads = 6;
  constexpr int kTogglesPerThread = 5;  // odd: every item ends up flipped
  daymodel::WidgetSharable snapshot = daymodel::WidgetSharable::empty();
  for (const char* process : {"parent", "child"}) {
    for (int t = 0; t < kThreads; ++t) {
      const std::string id = std::string(process) + "-" + std::to_string(t);
      snapshot.tasks.push_back({"task", "Color-1", "2025-03-05", false, "T-" + id});
      snapshot.goals.push_back({"goal", "Color-2", {}, "G-" + id, std::nullopt});
    }
  }
  store(snapshot);

  const auto tickFromThreads = [this](const std::string& process) {
    std::ostringstream out;
    std::ostringstream err;
    PersistenceService service(phone_.environment(out, err));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&service, process, t] {
        const std::string id = process + "-" + std::to_string(t);
        for (int i = 0; i < kTogglesPerThread; ++i) {
          EXPECT_TRUE(service.toggleTaskInSnapshot("T-" + id).ok());
          EXPECT_TRUE(service.toggleGoalInSnapshot("G-" + id).ok());
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
  };
  const testing::ChildResult child = testing::runInChildProcess([&] { tickFromThreads("child"); });
  tickFromThreads("parent");
  ASSERT_EQ(child.exitCode, 0) << child.failure;

  const auto after = daymodel::decodeWidgetSharable(stored().value().bytes);
  ASSERT_TRUE(after) << after.error().message;
  ASSERT_EQ(after->tasks.size(), snapshot.tasks.size());
  for (const daymodel::WidgetSharable::Task& task : after->tasks)
    EXPECT_TRUE(task.isDone) << task.objectIDString;
  for (const daymodel::WidgetSharable::Goal& goal : after->goals) {
    EXPECT_EQ(goal.doneDays.find("2025-03-05"), true) << goal.objectIDString;
  }
  EXPECT_TRUE(after->needUpdateCoredata);
}

// The shared instance is made once per process even when threads race for it, so the line appears
// once; with a cloud account it never appears.
TEST_F(PersistenceServiceTest, TheSharedInstanceIsMadeOncePerProcessAndSpeaksOnlyWithoutAnAccount) {
  for (const bool cloudAccount : {false, true}) {
    storage::DeviceSettings settings;
    settings.cloudAccount = cloudAccount;
    ASSERT_TRUE(phone_.device.saveSettings(settings).ok());
    const testing::ChildResult child = testing::runInChildProcess([&] {
      extensionProcess().configure(phone_.environment(std::cout, std::cerr));
      std::vector<std::thread> threads;
      std::vector<PersistenceService*> seen(8);
      for (std::size_t t = 0; t < seen.size(); ++t) {
        threads.emplace_back([&seen, t] { seen[t] = &PersistenceService::shared(); });
      }
      for (std::thread& thread : threads) thread.join();
      std::cout << "instances: " << std::set(seen.begin(), seen.end()).size() << "\n";
    });
    ASSERT_EQ(child.exitCode, 0) << child.failure;
    EXPECT_EQ(child.output,
              cloudAccount ? "instances: 1\n" : std::string(kNoCloudAccountLine) + "\ninstances: 1\n")
        << (cloudAccount ? "with" : "without") << " an account";
  }
}

}  // namespace
}  // namespace pellory::phonewidget
