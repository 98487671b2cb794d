// Runs `pellory widget render|tree|tap` and the demo in a fresh child process per invocation, as the
// platform starts the extension, and checks the exit status, what they print and the files they write.
#include "programs/pellory-widget-host/widget_view_commands.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "cli/testing/command_line_harness.h"
#include "daymodel/snapshot_json.h"
#include "daymodel/stored_snapshot.h"
#include "phonewidget/testing/test_phone.h"
#include "phonewidget/testing/view_host.h"
#include "programs/pellory-widget-extension/widget_commands.h"
#include "programs/pellory/demo_command.h"

namespace pellory::cli {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

using testing::Outcome;

class WidgetViewCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const daymodel::WidgetSharable snapshot =
        phonewidget::testing::snapshotOfDay("G1 G2+ T3", {.completedToBottom = false});
    ASSERT_TRUE(storage::openAppGroupSuite(phone_.device, daymodel::build::kAppGroupID)
                    .value()
                    ->write(daymodel::kWidgetSharableDataKey,
                            storage::StoredValue::data(daymodel::encodeWidgetSharable(snapshot)))
                    .ok());
  }

  // The arguments with the test phone's folder and clock.
  std::vector<std::string> withPhone(std::vector<std::string> arguments) const {
    arguments.insert(arguments.end(),
                     {"--data-dir", folder(), "--now", "2025-03-05T10:00:00Z", "--time-zone", "UTC"});
    return arguments;
  }
  // pellory <arguments> with the test phone's folder and clock for the widget verbs.
  Outcome run(std::vector<std::string> arguments) const {
    if (arguments[0] == "widget") arguments = withPhone(std::move(arguments));
    return testing::runInChild(
        [](CLI::App& app, const CommandOutput& output) {
          registerDemoCommand(app, output);
          registerWidgetViewCommands(registerWidgetCommands(app, output), output, {});
        },
        std::move(arguments));
  }
  std::string folder() const { return phone_.folder.path().string(); }
  // The stored snapshot as describeSnapshot gives it, or why it does not read.
  std::string stored() const {
    const auto snapshot = daymodel::readStoredWidgetSharable(
        *storage::openAppGroupSuite(phone_.device, daymodel::build::kAppGroupID).value());
    return snapshot ? phonewidget::testing::describeSnapshot(*snapshot)
                    : "unreadable: " + snapshot.error().message;
  }

  phonewidget::testing::TestPhone phone_;
};

std::string fileStart(const std::string& path, std::size_t bytes) {
  std::ifstream in(path, std::ios::binary);
  std::string start(bytes, '\0');
  in.read(start.data(), static_cast<std::streamsize>(bytes));
  return start.substr(0, static_cast<std::size_t>(in.gcount()));
}

TEST_F(WidgetViewCommandsTest, RenderWritesPngOrSvgAtTheFamilySizeTimesTheScale) {
  const std::string png = folder() + "/medium.png";
  const Outcome drawn =
      run({"widget", "render", "--kind", "PelloryWidget", "--family", "systemMedium", "--out", png});
  EXPECT_EQ(drawn.status, 0) << drawn.err;
  EXPECT_THAT(drawn.out, HasSubstr(R"("pixels":[1092.0,510.0]})"));
  EXPECT_EQ(fileStart(png, 4), "\x89PNG");

  const std::string svg = folder() + "/circular.svg";
  const Outcome vector = run({"widget", "render", "--kind", "PelloryWidget", "--family", "accessoryCircular",
                              "--out", svg, "--scale", "1", "--appearance", "dark"});
  EXPECT_EQ(vector.status, 0) << vector.err;
  EXPECT_THAT(vector.out, HasSubstr(R"("pixels":[76.0,76.0]})"));
  EXPECT_THAT(fileStart(svg, 200), HasSubstr("<svg"));
}

TEST_F(WidgetViewCommandsTest, TreePrintsFramesTextsColoursAndIntentsAsJson) {
  const Outcome tree =
      run({"widget", "tree", "--kind", "PelloryWidget-multiline", "--family", "systemSmall"});
  EXPECT_EQ(tree.status, 0) << tree.err;
  EXPECT_THAT(tree.out, HasSubstr(R"("canvas":{"width":170.0,"height":170.0})"));
  EXPECT_THAT(tree.out, HasSubstr(R"("text":"1 out of 3")"));
  EXPECT_THAT(tree.out, HasSubstr(R"("action":"UpdateTaskIntent coreDataObjectID=T3")"));
  const Outcome old = run({"widget", "tree", "--kind", "PelloryWidget-multiline", "--family", "systemSmall",
                           "--platform-version", "16.4"});
  EXPECT_EQ(old.status, 0) << old.err;
  EXPECT_THAT(old.out, ::testing::Not(HasSubstr(R"("action")")));
}

// Every family of both kinds lists what a screen reader reads, in reading order, beside its nodes; the
// lines of `widget draw` carry the same in their trees.
TEST_F(WidgetViewCommandsTest, TreeListsWhatAScreenReaderReadsInEveryFamily) {
  const std::string header =
      R"("accessibility":[{"label":"Wednesday, March 5","value":"1 out of 3 completed today","traits":["header"],)";
  const std::string toggle =
      R"({"label":"T3","value":"Not done","traits":["button"],"actions":["UpdateTaskIntent coreDataObjectID=T3"],)";
  const std::string row = R"({"label":"T3","value":"Not done","traits":["staticText"],)";
  const struct {
    const char* kind;
    const char* family;
    std::vector<std::string> elements;
  } cases[] = {
      {"PelloryWidget", "systemSmall", {header, toggle}},
      {"PelloryWidget", "systemMedium", {header, toggle}},
      {"PelloryWidget", "systemLarge", {header, toggle}},
      {"PelloryWidget-multiline", "systemSmall", {header, toggle}},
      {"PelloryWidget-multiline", "systemMedium", {header, toggle}},
      {"PelloryWidget-multiline", "systemLarge", {header, toggle}},
      {"PelloryWidget", "accessoryCircular", {R"("accessibility":[{"label":"1 out of 3 completed today",)"}},
      {"PelloryWidget", "accessoryRectangular", {R"("accessibility":[)" + row}},
  };
  for (const auto& c : cases) {
    const Outcome tree = run({"widget", "tree", "--kind", c.kind, "--family", c.family});
    ASSERT_EQ(tree.status, 0) << tree.err;
    std::size_t at = 0;
    for (const std::string& element : c.elements) {
      const std::size_t found = tree.out.find(element, at);
      EXPECT_NE(found, std::string::npos) << c.kind << " " << c.family << ": " << element << "\n" << tree.out;
      at = found == std::string::npos ? at : found;
    }
    EXPECT_EQ(tree.out.find(R"("label":"[)"), std::string::npos) << "no underscores read: " << tree.out;
  }
  const Outcome drawn = run({"widget", "draw", "--widget", "PelloryWidget:systemMedium", "--widget",
                             "PelloryWidget:accessoryRectangular", "--out-dir", folder()});
  ASSERT_EQ(drawn.status, 0) << drawn.err;
  EXPECT_THAT(drawn.out, HasSubstr(header));
  EXPECT_THAT(drawn.out, HasSubstr(row));
}

TEST_F(WidgetViewCommandsTest, TextsFollowTheLanguagesElseLanguageElseTheLocale) {
  struct Case {
    const char* languageVariable;  // LANGUAGE in the environment, or none
    std::vector<std::string> options;
    std::string header;
  };
  const Case cases[] = {
      {nullptr, {}, "1 out of 3"},
      {nullptr, {"--locale", "de_DE"}, "1 von 3"},
      {nullptr, {"--locale", "de_DE.UTF-8", "--languages", "ar,en"}, "1 من 3"},
      {nullptr, {"--languages", "th,de-AT"}, "1 von 3"},  // no Thai table: the next choice
      {nullptr, {"--languages", "pt_BR"}, "1 out of 3"},  // no table at all: the key's own text
      {"ar:en", {"--locale", "de_DE"}, "1 من 3"},
      {"de", {"--languages", "en"}, "1 out of 3"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = {"widget",   "tree",       "--kind", "PelloryWidget-multiline",
                                          "--family", "systemSmall"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const Outcome tree = testing::runInChild(
        [&c](CLI::App& app, const CommandOutput& output) {
          c.languageVariable ? ::setenv("LANGUAGE", c.languageVariable, 1) : ::unsetenv("LANGUAGE");
          ::setenv("LC_ALL", "en_US.UTF-8", 1);
          registerWidgetViewCommands(registerWidgetCommands(app, output), output, {});
        },
        withPhone(arguments));
    EXPECT_EQ(tree.status, 0) << tree.err;
    EXPECT_THAT(tree.out, HasSubstr("\"text\":\"" + c.header + "\"")) << ::testing::PrintToString(c.options);
  }
  const std::pair<std::string, std::string> refused[] = {
      {"xx", "xx"}, {"ar,", ""}, {"en,,de", ""}, {"de_DE.UTF-8", "de_DE.UTF-8"}, {"en;de", "en;de"}};
  for (const auto& [list, named] : refused) {
    const Outcome outcome =
        run({"widget", "tree", "--kind", "PelloryWidget", "--family", "systemSmall", "--languages", list});
    EXPECT_EQ(outcome.status, 1) << list;
    EXPECT_EQ(outcome.err, "pellory: --languages: \"" + named +
                               "\" is not a language (expected a list such as ar,en or de-AT,en)\n");
  }
  EXPECT_EQ(
      run({"widget", "tree", "--kind", "PelloryWidget", "--family", "systemSmall", "--languages", ""}).status,
      1);
}

TEST_F(WidgetViewCommandsTest, TapRunsTheIntentUnderThePointOrFailsWhereNothingIsTappable) {
  // The multiline small widget lists T3, G1, G2 in rows below the header; the first row is T3's.
  const Outcome tapped =
      run({"widget", "tap", "--kind", "PelloryWidget-multiline", "--family", "systemSmall", "--at", "85,85"});
  EXPECT_EQ(tapped.status, 0) << tapped.err;
  EXPECT_THAT(tapped.out, HasSubstr(R"("ran":"UpdateTaskIntent coreDataObjectID=T3","reloadGeneration":1})"));
  EXPECT_THAT(tapped.err, HasSubstr("tap"));
  EXPECT_EQ(stored(), "T3:done | G1{} G2{2025-03-05:true} | flagged");

  const std::pair<std::vector<std::string>, std::string> refused[] = {
      {{"--at", "10,10"}, "pellory: nothing is tappable at 10,10 on PelloryWidget-multiline systemSmall\n"},
      {{"--at", "10;10"}, "pellory: --at: \"10;10\" is not a point X,Y in points (such as 85,120)\n"},
      {{"--at", "85,85", "--platform-version", "16.4"},
       "pellory: nothing is tappable at 85,85 on PelloryWidget-multiline systemSmall\n"},
  };
  for (const auto& [extra, message] : refused) {
    std::vector<std::string> arguments = {"widget",   "tap",        "--kind", "PelloryWidget-multiline",
                                          "--family", "systemSmall"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    const Outcome outcome = run(arguments);
    EXPECT_EQ(outcome.status, 1) << extra.front();
    EXPECT_EQ(testing::withoutConsoleLine(outcome.err), message);
  }
  EXPECT_EQ(stored(), "T3:done | G1{} G2{2025-03-05:true} | flagged");
}

TEST_F(WidgetViewCommandsTest, DrawLaysOutEveryWidgetFromOneRequestAndATapCanDrawItsWidgetAgain) {
  const Outcome drawn = run({"widget", "draw", "--widget", "PelloryWidget-multiline:systemSmall", "--widget",
                             "PelloryWidget:accessoryCircular", "--out-dir", folder()});
  EXPECT_EQ(drawn.status, 0) << drawn.err;
  // One line each, in the order asked, with the picture and the tree `widget tree` prints.
  const std::string small = folder() + "/PelloryWidget-multiline-systemSmall.png";
  const std::string circular = folder() + "/PelloryWidget-accessoryCircular.png";
  EXPECT_THAT(drawn.out, HasSubstr(R"({"kind":"PelloryWidget-multiline","family":"systemSmall","out":")" +
                                   small + R"(","pixels":[510.0,510.0],"tree":{"canvas":{"width":170.0)"));
  EXPECT_THAT(drawn.out, HasSubstr(R"("text":"1 out of 3")"));
  EXPECT_LT(drawn.out.find("systemSmall"), drawn.out.find("accessoryCircular"));
  EXPECT_EQ(fileStart(small, 4), "\x89PNG");
  EXPECT_EQ(fileStart(circular, 4), "\x89PNG");

  const Outcome tapped = run({"widget", "tap", "--kind", "PelloryWidget-multiline", "--family", "systemSmall",
                              "--at", "85,85", "--draw-after", folder()});
  EXPECT_EQ(tapped.status, 0) << tapped.err;
  // The tap's line, then the widget as the intent left it.
  EXPECT_THAT(tapped.out, HasSubstr(R"("ran":"UpdateTaskIntent coreDataObjectID=T3","reloadGeneration":1}
{"kind":"PelloryWidget-multiline","family":"systemSmall")"));
  EXPECT_THAT(tapped.out, HasSubstr(R"("text":"2 out of 3")"));

  for (const char* word :
       {"PelloryWidget", "PelloryWidget:", ":systemSmall", "PelloryWidget:systemSmall:x"}) {
    const Outcome refused = run({"widget", "draw", "--widget", word, "--out-dir", folder()});
    EXPECT_EQ(refused.status, 1) << word;
    EXPECT_THAT(refused.err, HasSubstr("is not KIND:FAMILY")) << word;
  }
  EXPECT_EQ(
      run({"widget", "draw", "--widget", "PelloryWidget-multiline:accessoryCircular", "--out-dir", folder()})
          .status,
      1);
}

TEST_F(WidgetViewCommandsTest, BadOptionsAreRefusedBeforeAnythingIsDrawn) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"PelloryWidget", "--family", "systemSmall", "--out", "x.jpg"},
       "names neither a .png nor an .svg file"},
      {{"PelloryWidget-multiline", "--family", "accessoryCircular", "--out", "x.png"},
       "does not offer the family \"accessoryCircular\""},
      {{"PelloryWidget", "--family", "systemSmall", "--out", "x.png", "--platform-version", "seventeen"},
       "--platform-version: expected a version such as 16.4 or 17.0, not \"seventeen\""},
  };
  for (const auto& [extra, message] : cases) {
    std::vector<std::string> arguments = {"widget", "render", "--kind"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    const Outcome outcome = run(arguments);
    EXPECT_EQ(outcome.status, 1) << message;
    EXPECT_THAT(outcome.err, HasSubstr(message));
  }
  EXPECT_EQ(run({"widget", "render", "--kind", "PelloryWidget", "--family", "systemSmall", "--out", "x.png",
                 "--rendering-mode", "tinted"})
                .status,
            1);
}

TEST_F(WidgetViewCommandsTest, TheDemoDrawsEveryWidgetTapsAGoalAndWritesTheContactSheet) {
  const std::string demo = folder() + "/demo";
  // A day other than the samples' own: the sheet speaks of the day it was drawn on.
  const Outcome outcome = run({"demo", "--out", demo, "--now", "2026-07-14T10:00:00Z", "--time-zone", "UTC"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_THAT(outcome.err, HasSubstr("16 pictures"));
  EXPECT_THAT(outcome.err, HasSubstr("ran UpdateGoalIntent coreDataObjectID="));
  std::ifstream sheet(demo + "/index.html");
  std::stringstream html;
  html << sheet.rdbuf();
  std::size_t figures = 0;
  for (std::size_t at = html.str().find("<figure>"); at != std::string::npos;
       at = html.str().find("<figure>", at + 1))
    ++figures;
  // 6 × 16 phone widgets (before and after the widget's tap, before and after the watch's tick, and the
  // latter again beside those after the dictated items), the watch's four complications and three pages
  // before and after its tick, the dictation's four creation screens and two pages, one widget in
  // eight locales, and the watch app's three pages and two creation screens in Arabic.
  EXPECT_EQ(figures, 129u);
  EXPECT_THAT(html.str(), HasSubstr("<h2>The watch app in Arabic (ar_EG, right to left)</h2>"));
  EXPECT_THAT(html.str(), HasSubstr("day keys such as 2026-07-14, today's"));
  EXPECT_THAT(html.str(), HasSubstr("Thai in the Buddhist era (2569-07-14)"));
  EXPECT_THAT(html.str(), ::testing::Not(HasSubstr("2025-03-05")));
  EXPECT_EQ(fileStart(demo + "/watch-arabic/today.png", 4), "\x89PNG");
  // The sheet says what happened, device by device, before left of after.
  EXPECT_THAT(html.str(), HasSubstr("ran UpdateGoalIntent coreDataObjectID="));
  EXPECT_THAT(html.str(), HasSubstr("<h2>The watch app (PelloryWatch, 45 mm)</h2>"));
  EXPECT_THAT(html.str(),
              HasSubstr("0.5 s later the watch sent toggleGoalDay to the phone (interactiveMessage)"));
  EXPECT_THAT(html.str(), HasSubstr("<div class=\"group\">\n<figure><img src=\"watch-app/today-before.png\" "
                                    "width=\"198\" alt=\"today's page \u00B7 before the tick\">"));
  EXPECT_THAT(html.str(), HasSubstr("<figcaption lang=\"ar\" dir=\"rtl\">"));
  EXPECT_EQ(fileStart(demo + "/widgets/locale-th_TH.png", 4), "\x89PNG");
  EXPECT_THAT(outcome.err, HasSubstr(R"({"event": "aiPhase", "phase": "results"})"))
      << "the request was heard";
  EXPECT_EQ(fileStart(demo + "/watch-ai/3-proposals.png", 4), "\x89PNG");
  EXPECT_THAT(outcome.err, HasSubstr("\"action\": \"toggleGoalDay\""));
  EXPECT_THAT(outcome.err, HasSubstr("{\"event\": \"haptic\", \"type\": \"failure\", \"rawValue\": 4}"))
      << "tomorrow's page refuses the goal";
  EXPECT_EQ(fileStart(demo + "/watch-app/today-after.png", 4), "\x89PNG");
  EXPECT_THAT(html.str(),
              HasSubstr(R"(<img src="widgets/after-PelloryWidget-systemLarge-dark.png" width="364")"));
  EXPECT_EQ(fileStart(demo + "/widgets/after-PelloryWidget-accessoryCircular-light.png", 4), "\x89PNG");
  EXPECT_THAT(html.str(),
              HasSubstr(R"(<img src="complications/PelloryWatchWidget-accessoryCorner.png" width="38")"));
  EXPECT_EQ(fileStart(demo + "/complications/PelloryWatchWidget-accessoryRectangular.png", 4), "\x89PNG");
}

}  // namespace
}  // namespace pellory::cli
