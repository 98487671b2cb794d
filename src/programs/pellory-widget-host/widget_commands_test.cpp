// Runs `pellory widget …` in a fresh child process per invocation, as the platform starts the
// extension, and checks the exit status, stdout (the JSON alone) and stderr (the extension's own lines,
// which are the platform's console, and the messages).
#include "programs/pellory-widget-extension/widget_commands.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cli/testing/command_line_harness.h"
#include "phonewidget/testing/test_phone.h"
#include "platform/storage/private_files.h"
#include "programs/pellory-widget-host/widget_view_commands.h"

namespace pellory::cli {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

using testing::Outcome;

class WidgetCommandsTest : public ::testing::Test {
 protected:
  // pellory widget <arguments> --data-dir <folder> --now 2025-03-05T10:00:00Z --time-zone UTC
  Outcome run(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), "widget");
    arguments.insert(arguments.end(),
                     {"--data-dir", dataDir(), "--now", "2025-03-05T10:00:00Z", "--time-zone", "UTC"});
    return testing::runInChild(
        [](CLI::App& app, const CommandOutput& output) {
          ::setenv("LANGUAGE", "en", 1);
          registerWidgetCommands(app, output);
        },
        std::move(arguments));
  }
  std::string dataDir() const { return phone_.folder.path().string(); }
  void store(const std::string& json) const {
    ASSERT_TRUE(storage::openAppGroupSuite(phone_.device, daymodel::build::kAppGroupID)
                    .value()
                    ->write(daymodel::kWidgetSharableDataKey, storage::StoredValue::data(json))
                    .ok());
  }

  phonewidget::testing::TestPhone phone_;
};

const std::string kICloudLine =
    "☁️❌ iCloud недоступен (ubiquityIdentityToken == nil) — обычный "
    "NSPersistentContainer, "
    "схема "
    "CloudKit "
    "НЕ будет "
    "инициализирована\n";
const std::string kEmptySnapshot =
    R"({"tasks":[],"goals":[],"needUpdateCoredata":false,"settings":{"completedToBottom":true,"hideCompleted":false}})";

TEST_F(WidgetCommandsTest, RequestsPrintTheirEntriesAloneOnStdoutAndTheExtensionsLineOnStderr) {
  const struct {
    std::vector<std::string> arguments;
    std::string out;
  } cases[] = {
      {{"request", "timeline", "--kind", "PelloryWidget", "--family", "systemSmall"},
       R"({"entries":[{"date":"2025-03-05T10:00:00Z","widgetSharable":)" + kEmptySnapshot +
           R"(}],"policy":"atEnd"})" + "\n"},
      {{"request", "snapshot", "--kind", "PelloryWidget", "--family", "accessoryCircular"},
       R"({"entries":[{"date":"2025-03-05T10:00:00Z","widgetSharable":)" + kEmptySnapshot + "}]}\n"},
  };
  for (const auto& [arguments, out] : cases) {
    const Outcome outcome = run(arguments);
    EXPECT_EQ(outcome.status, 0) << arguments[1];
    EXPECT_EQ(outcome.out, out) << arguments[1];
    EXPECT_EQ(outcome.err, kICloudLine) << arguments[1];
  }
}

// With -o the JSON goes to the file, and standard output stays empty.
TEST_F(WidgetCommandsTest, AnOutputFileTakesTheJsonAndLeavesStdoutEmpty) {
  const std::string file = (phone_.folder.path() / "timeline.json").string();
  const Outcome outcome =
      run({"request", "timeline", "--kind", "PelloryWidget", "--family", "systemSmall", "-o", file});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(storage::readFileContent(file).value(),
            R"({"entries":[{"date":"2025-03-05T10:00:00Z","widgetSharable":)" + kEmptySnapshot +
                R"(}],"policy":"atEnd"})" + "\n");
}

TEST_F(WidgetCommandsTest, TheGalleryGetsTheSampleWithoutOpeningTheStore) {
  for (const char* request : {"placeholder", "snapshot"}) {
    const Outcome outcome = run(
        {"request", request, "--kind", "PelloryWidget-multiline", "--family", "systemMedium", "--preview"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_THAT(outcome.out,
                StartsWith(R"({"entries":[{"date":"2025-03-05T10:00:00Z","widgetSharable":{"tasks":[],)"
                           R"("goals":[{"title":"Limit Caffeine")"))
        << request;
    EXPECT_THAT(outcome.out, ::testing::Not(HasSubstr("policy"))) << request;
  }
}

TEST_F(WidgetCommandsTest, PerformTapsTogglesReloadsAndSaysWhatItDid) {
  const std::string snapshot =
      R"({"tasks":[{"title":"Call","color":"Color-1","completionDayString":"2025-03-05","isDone":false,)"
      R"("objectIDString":"T1"}],"goals":[{"title":"Yoga","color":"Color-3","doneDays":{},"objectIDString":"G1"}],)"
      R"("needUpdateCoredata":false})";
  // Every run reloads the timelines once more.
  const auto said = [](int reload) {
    return R"("sounds":[1519],"reloadGeneration":)" + std::to_string(reload) + ",";
  };
  // The tap sounds before the toggle opens the store.
  const std::string tapped = "sound 1519 played (tap)\n" + kICloudLine;
  const struct {
    std::vector<std::string> arguments;
    std::string out;
    int status;
    std::string err;
  } cases[] = {
      {{"perform", "UpdateGoalIntent", "--id", "G1"},
       R"({"intent":"UpdateGoalIntent","title":"Toggle goal","coreDataObjectID":"G1",)" + said(1) +
           R"("item":{"dayKey":"2025-03-05","done":true}})",
       0,
       tapped},
      {{"perform", "UpdateTaskIntent", "--id", "T1"},
       R"({"intent":"UpdateTaskIntent","title":"Toggle task","coreDataObjectID":"T1",)" + said(2) +
           R"("item":{"isDone":true}})",
       0,
       tapped},
      // An identity that matches nothing flipped nothing: what ran is printed, and the run fails.
      {{"perform", "UpdateGoalIntent", "--id", "T1"},
       R"({"intent":"UpdateGoalIntent","title":"Toggle goal","coreDataObjectID":"T1",)" + said(3) +
           R"("item":null})",
       1,
       tapped +
           "pellory: the widget snapshot holds no goal with the objectIDString \"T1\"; nothing was flipped "
           "(UpdateGoalIntent is for goals; `" PELLORY_BINARY " phone list --data-dir " +
           dataDir() + "` shows the identities)\n"},
      {{"perform", "UpdateGoalIntent", "--id", "G1", "--print-snapshot"},
       R"({"intent":"UpdateGoalIntent","title":"Toggle goal","coreDataObjectID":"G1",)" + said(4) +
           R"("item":{"dayKey":"2025-03-05","done":true},)"
           R"("widgetSharable":{"tasks":[{"title":"Call","color":"Color-1","completionDayString":"2025-03-05",)"
           R"("isDone":false,"objectIDString":"T1"}],"goals":[{"title":"Yoga","color":"Color-3",)"
           R"("doneDays":{"2025-03-05":true},"objectIDString":"G1"}],"needUpdateCoredata":true,)"
           R"("settings":{"completedToBottom":true,"hideCompleted":false}}})",
       0,
       tapped},
  };
  for (const auto& c : cases) {
    store(snapshot);
    const Outcome outcome = run(c.arguments);
    EXPECT_EQ(outcome.status, c.status) << c.arguments[3];
    EXPECT_EQ(outcome.out, c.out + "\n");
    EXPECT_EQ(outcome.err, c.err);
  }
}

// A suite file that is no suite (a torn copy, another program's file): reads and taps say so and exit
// 1, instead of showing an empty day or dropping the tap with exit 0.
TEST_F(WidgetCommandsTest, ABrokenSuiteIsReportedNeverShownAsAnEmptyDay) {
  ASSERT_TRUE(storage::makePrivateFolders(phone_.device.appGroupFolder(daymodel::build::kAppGroupID)).ok());
  std::ofstream(phone_.device.appGroupFolder(daymodel::build::kAppGroupID) / "values.sqlite")
      << "no suite at all";
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"request", "timeline", "--kind", "PelloryWidget", "--family", "systemSmall"},
        std::vector<std::string>{"perform", "UpdateGoalIntent", "--id", "G1"}}) {
    const Outcome outcome = run(arguments);
    EXPECT_EQ(outcome.status, 1) << arguments[0];
    EXPECT_THAT(outcome.err, HasSubstr("values.sqlite")) << arguments[0];
    EXPECT_THAT(outcome.out, ::testing::Not(HasSubstr("widgetSharable"))) << arguments[0];
  }
}

TEST_F(WidgetCommandsTest, BadRequestsAreRefused) {
  const struct {
    std::vector<std::string> arguments;
    int status;
    const char* err;
  } cases[] = {
      {{"request", "timeline", "--kind", "Pellory", "--family", "systemSmall"},
       1,
       "unknown widget kind \"Pellory\" (PelloryWidget or PelloryWidget-multiline)"},
      {{"request", "timeline", "--kind", "PelloryWidget-multiline", "--family", "accessoryCircular"},
       1,
       "PelloryWidget-multiline does not offer the family \"accessoryCircular\" (it offers systemSmall, "
       "systemMedium, systemLarge)"},
      {{"request", "timeline", "--kind", "PelloryWidget", "--family", "small"},
       1,
       "does not offer the family \"small\""},
      {{"request", "later", "--kind", "PelloryWidget", "--family", "systemSmall"}, 1, "later"},
      {{"perform", "UpdateTagIntent", "--id", "G1"}, 1, "UpdateTagIntent"},
      {{"perform", "UpdateTaskIntent"}, 2, "--id"},
      // An action the host hands back runs only as one of the widget's toggles.
      {{"run-action", "Open the app"}, 1, "the widget has no action \"Open the app\""},
      {{"run-action", "UpdateGoalIntent coreDataObjectID="},
       1,
       "the widget has no action \"UpdateGoalIntent coreDataObjectID=\""},
  };
  for (const auto& [arguments, status, err] : cases) {
    const Outcome outcome = run(arguments);
    EXPECT_EQ(outcome.status, status) << err;
    EXPECT_EQ(outcome.out, "") << err;
    EXPECT_THAT(outcome.err, HasSubstr(err));
  }
}

}  // namespace
}  // namespace pellory::cli
