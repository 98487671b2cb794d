// Runs the watch face's host verbs in a fresh child process per invocation, with the complication
// extension's own program beside the test, on a watch whose cache holds a day's snapshot.
#include "programs/pellory-watch-widget-host/watch_widget_commands.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "cli/testing/command_line_harness.h"
#include "daymodel/build_settings.h"
#include "daymodel/snapshot_json.h"
#include "daymodel/testing/day_fixtures.h"
#include "platform/base/test_folder.h"
#include "platform/storage/key_value_suite.h"
#include "platform/storage/private_files.h"

namespace pellory::cli {
namespace {

using ::testing::HasSubstr;

class WatchWidgetCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const daymodel::WidgetSharable snapshot = daymodel::testing::snapshotOfDay("G1 G2+ T3+ T4", {});
    const storage::Device watch(base::DeviceKind::Watch, folder_.path() / "watch");
    ASSERT_TRUE(storage::makePrivateFolders(watch.root()).ok());
    ASSERT_TRUE(storage::openAppGroupSuite(watch, daymodel::build::kAppGroupID)
                    .value()
                    ->write(daymodel::kWidgetSharableDataKey,
                            storage::StoredValue::data(daymodel::encodeWidgetSharable(snapshot)))
                    .ok());
  }

  testing::Outcome run(std::vector<std::string> arguments) const {
    arguments.insert(arguments.end(), {"--data-dir", folder(), "--now", "2025-03-05T10:00:00Z", "--time-zone",
                                       "UTC", "--locale", "en_US", "--languages", "en"});
    return testing::runInChild(&registerWatchWidgetCommands, std::move(arguments));
  }
  std::string folder() const { return folder_.path().string(); }

  base::TestFolder folder_;
};

std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(WatchWidgetCommandsTest, DrawAnswersEveryFamilyFromOneRunAsRenderAndTreeDoEach) {
  const std::vector<std::string> families = {"accessoryCircular", "accessoryRectangular", "accessoryInline",
                                             "accessoryCorner"};
  std::vector<std::string> draw = {"watch-widget", "draw", "--out-dir", folder()};
  for (const std::string& family : families) draw.insert(draw.end(), {"--family", family});
  const testing::Outcome drawn = run(draw);
  ASSERT_EQ(drawn.status, 0) << drawn.err;

  // One line each, in the order asked: the picture render draws and the tree tree prints.
  std::istringstream lines(drawn.out);
  for (const std::string& family : families) {
    std::string line;
    ASSERT_TRUE(std::getline(lines, line)) << family;
    const std::string file = folder() + "/PelloryWatchWidget-" + family + ".png";
    EXPECT_THAT(line, HasSubstr(R"({"kind":"PelloryWatchWidget","family":")" + family + R"(","out":")" +
                                file + R"(","pixels":[)"));
    const testing::Outcome tree = run({"watch-widget", "tree", "--family", family});
    ASSERT_EQ(tree.status, 0) << tree.err;
    std::string treeLine = tree.out;
    while (!treeLine.empty() && treeLine.back() == '\n') treeLine.pop_back();
    EXPECT_THAT(line, HasSubstr(R"(,"tree":)" + treeLine.substr(treeLine.rfind('\n') + 1) + "}")) << family;

    const std::string rendered = folder() + "/rendered-" + family + ".png";
    ASSERT_EQ(run({"watch-widget", "render", "--family", family, "--out", rendered}).status, 0);
    EXPECT_EQ(fileBytes(file), fileBytes(rendered)) << family;
  }
  EXPECT_THAT(drawn.out, HasSubstr(R"("text":"2 / 4")"));
}

// Each complication's tree lists what a screen reader reads of it: the day's progress, or the first items.
TEST_F(WatchWidgetCommandsTest, TreeListsWhatAScreenReaderReadsOfEachComplication) {
  const std::pair<const char*, std::string> cases[] = {
      {"accessoryCircular", R"("accessibility":[{"label":"2 out of 4 completed today","frame":)"},
      {"accessoryCorner", R"("accessibility":[{"label":"2 out of 4 completed today","frame":)"},
      {"accessoryInline",
       R"("accessibility":[{"label":"2 out of 4 completed today","traits":["staticText"],)"},
      {"accessoryRectangular",
       R"("accessibility":[{"label":"T3","value":"Done","traits":["staticText"],"frame":)"},
  };
  for (const auto& [family, elements] : cases) {
    const testing::Outcome tree = run({"watch-widget", "tree", "--family", family});
    ASSERT_EQ(tree.status, 0) << tree.err;
    EXPECT_THAT(tree.out, HasSubstr(elements)) << family;
  }
}

TEST_F(WatchWidgetCommandsTest, DrawRefusesAFamilyTheWidgetDoesNotOfferBeforeDrawingAny) {
  const testing::Outcome refused = run({"watch-widget", "draw", "--out-dir", folder(), "--family",
                                        "accessoryCircular", "--family", "systemLarge"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_THAT(refused.err, HasSubstr("systemLarge"));
  EXPECT_FALSE(std::filesystem::exists(folder() + "/PelloryWatchWidget-accessoryCircular.png"));
}

}  // namespace
}  // namespace pellory::cli
