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
    WidgetSharable snapshot = WidgetSharable::empty();
    snapshot.tasks = {{"Call", "Color-1", "2025-03-05", false, "T1"}};
    snapshot.goals = {{"Yoga", "Color-3", {}, "G1", std::nullopt}};
    ASSERT_TRUE(openAppGroupSuite(phone_.device, build::kAppGroupID)
                    .value()
                    ->write(kWidgetSharableDataKey, StoredValue::data(encodeWidgetSharable(snapshot)))
                    .ok());
  }

  template <class... Intents>
  std::string run(const Intents&... intents) {
    const testing::ChildResult child = testing::runInChildProcess([&] {
      std::ostringstream ignored;
      extensionProcess().configure(phone_.environment(ignored, std::cerr));
      (report(intents::runIntent(intents)), ...);
    });
    EXPECT_EQ(child.exitCode, 0);
    return child.output;
  }

  void report(const Result<intents::IntentResult>& result) {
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
