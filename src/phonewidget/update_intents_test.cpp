#include "phonewidget/update_intents.h"

#include <gtest/gtest.h>

#include "daymodel/snapshot_json.h"
#include "phonewidget/persistence_service.h"
#include "phonewidget/testing/test_phone.h"
#include "platform/intents/intent_runner.h"
#include "platform/widgetkit/widget_center.h"

namespace pellory::phonewidget {
namespace {

using testing::describeSnapshot;

// Runs the intents one after the other in a fresh extension process, printing after each what was felt,
// what is stored and the device's reload generation.
class UpdateIntentsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    daymodel::WidgetSharable snapshot = daymodel::WidgetSharable::empty();
    snapshot.tasks = {{"Call", "Color-1", "2025-03-05", false, "T1"}};
    snapshot.goals = {{"Yoga", "Color-3", {}, "G1", std::nullopt}};
    ASSERT_TRUE(storage::openAppGroupSuite(phone_.device, daymodel::build::kAppGroupID)
                    .value()
                    ->write(daymodel::kWidgetSharableDataKey,
                            storage::StoredValue::data(daymodel::encodeWidgetSharable(snapshot)))
                    .ok());
  }

  template <class... Intents>
  std::string run(const Intents&... intents) {
    const testing::ChildResult child = testing::runInChildProcess([&] {
      std::ostringstream ignored;
      extensionProcess().configure(phone_.environment(ignored, std::cerr));
      (report(intents::runIntent(intents)), ...);
    });
    EXPECT_EQ(child.exitCode, 0) << child.failure;
    return child.output;
  }

  void report(const base::Result<intents::IntentResult>& result) {
    const widgetkit::WidgetCenter center(phone_.device.widgetCenterFolder());
    std::cout << (result.ok() ? "ok" : result.error().message) << "; sounds";
    for (const intents::SystemSoundID sound : phone_.sounds->played()) std::cout << " " << sound;
    std::cout << "; " << describeSnapshot(PersistenceService::shared().loadWidgetSharable())
              << "; generation " << *center.reloadGeneration() << "\n";
  }

  testing::TestPhone phone_;
};

TEST_F(UpdateIntentsTest, TappingAGoalTwiceMarksItDoneThenNotDoneWithATapAndAReloadEachTime) {
  EXPECT_EQ(run(UpdateGoalIntent("G1"), UpdateGoalIntent("G1")),
            "ok; sounds 1519; T1:open | G1{2025-03-05:true} | flagged; generation 1\n"
            "ok; sounds 1519 1519; T1:open | G1{2025-03-05:false} | flagged; generation 2\n");
}

TEST_F(UpdateIntentsTest, ATaskIntentFlipsTheTaskAndAnUnknownIdentifierStillTapsFlagsAndReloads) {
  EXPECT_EQ(run(UpdateTaskIntent("T1"), UpdateTaskIntent("gone")),
            "ok; sounds 1519; T1:done | G1{} | flagged; generation 1\n"
            "ok; sounds 1519 1519; T1:done | G1{} | flagged; generation 2\n");
}

// "pauses: 50 100 200 ms" for a few, "pauses: 19, 29150 ms in all" for many; the list is emptied.
std::string describePauses(std::vector<runloop::Duration>& pauses) {
  using std::chrono::duration_cast;
  using std::chrono::milliseconds;
  std::string text = "pauses:";
  runloop::Duration total{};
  for (const runloop::Duration pause : pauses) total += pause;
  if (pauses.size() > 5) {
    text += " " + std::to_string(pauses.size()) + ", " +
            std::to_string(duration_cast<milliseconds>(total).count()) + " ms in all";
  } else {
    for (const runloop::Duration pause : pauses)
      text += " " + std::to_string(duration_cast<milliseconds>(pause).count());
    text += " ms";
  }
  pauses.clear();
  return text + "\n";
}

TEST_F(UpdateIntentsTest, ATapThatCannotBeWrittenIsTriedAgainWithLongerPausesThenReported) {
  const testing::ChildResult child = testing::runInChildProcess([&] {
    auto memory = std::make_shared<storage::InMemoryKeyValueSuite>();
    std::ostringstream ignored;
    widgetkit::ExtensionEnvironment environment = phone_.environment(ignored, std::cerr);
    environment.openSuite = [memory](const storage::Device&, const std::string&, storage::SuiteOpening) {
      return base::Result<std::unique_ptr<storage::KeyValueSuite>>(
          std::make_unique<testing::SharedSuite>(memory));
    };
    extensionProcess().configure(std::move(environment));
    memory->failNextWrites(3);
    report(intents::runIntent(UpdateTaskIntent("T1")));
    std::cout << describePauses(*phone_.pauses);
    memory->failNextWrites(1000);
    report(intents::runIntent(UpdateTaskIntent("T1")));
    std::cout << describePauses(*phone_.pauses);
  });
  EXPECT_EQ(child.exitCode, 0) << child.failure;
  EXPECT_EQ(
      child.output,
      "ok; sounds 1519; | | flagged; generation 1\n"
      "pauses: 50 100 200 ms\n"
      "the tap was not saved: app-group storage: cannot write: database or disk is full; sounds 1519 1519; "
      "| | flagged; generation 1\n"
      "pauses: 19, 29150 ms in all\n");
}

TEST_F(UpdateIntentsTest, AnIntentMadeWithoutItsIdentifierIsNotRun) {
  EXPECT_EQ(
      run(UpdateTaskIntent(), UpdateGoalIntent()),
      "UpdateTaskIntent: the parameter \"coreDataObjectID\" has no value; sounds; T1:open | G1{} | clean; "
      "generation 0\n"
      "UpdateGoalIntent: the parameter \"coreDataObjectID\" has no value; sounds; T1:open | G1{} | clean; "
      "generation 0\n");
}

}  // namespace
}  // namespace pellory::phonewidget
