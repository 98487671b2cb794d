#include "watchapp/watch_ai_creation_view.h"

#include <gtest/gtest.h>

#include "platform/calendar/fixed_wall_clock.h"
#include "platform/ui/accessibility_elements.h"
#include "watchapp/watch_ai_item_row.h"
#include "watchapp/watchapp_testing.h"
#include "wire/message_vocabulary.h"

namespace pellory::watchapp {
namespace {

using namespace std::chrono_literals;
using calendar::DeviceCalendar;
using calendar::FixedWallClock;
using calendar::Instant;
using std::chrono::sys_days;
using testing::snapshotOf;
using testing::TestWatchApp;
using Phase = WatchAICreationViewModel::Phase;
namespace key = wire::key;

Instant noonOf(std::chrono::year_month_day day) {
  return std::chrono::time_point_cast<std::chrono::microseconds>(sys_days(day) + 12h);
}

wire::WatchAIItem habit(std::optional<std::vector<std::int64_t>> activeDays) {
  wire::WatchAIItem item;
  item.kind = wire::WatchAIItem::Kind::habit;
  item.activeDays = std::move(activeDays);
  return item;
}
wire::WatchAIItem task(std::optional<Instant> day) {
  wire::WatchAIItem item;
  if (day) item.completionDay = wire::WireInstant::of(*day);
  return item;
}

TEST(WatchAIItemRowTest, TheDateTextNamesAHabitsWeekdaysOrATasksDay) {
  using namespace std::chrono;
  struct Case {
    const char* name;
    wire::WatchAIItem item;
    std::string english;
    std::string german;
  };
  const std::vector<Case> cases = {
      {"habit [1, 7]", habit({{1, 7}}), "Sat Sun", "Sa So"},
      {"habit [4, 2, 2]", habit({{4, 2, 2}}), "Mon Wed", "Mo Mi"},
      {"habit [8]", habit({{8}}), "", ""},
      {"habit without days", habit(std::nullopt), "Every day", "Jeden Tag"},
      {"habit []", habit({{}}), "Every day", "Jeden Tag"},
      {"habit on all seven", habit({{1, 2, 3, 4, 5, 6, 7}}), "Every day", "Jeden Tag"},
      {"task today", task(noonOf(2025y / March / 10)), "Today", "Heute"},
      {"task tomorrow", task(noonOf(2025y / March / 11)), "Tomorrow", "Morgen"},
      {"task yesterday", task(noonOf(2025y / March / 9)), "9 March", "9 März"},
      {"task at Christmas", task(noonOf(2025y / December / 25)), "25 December", "25 Dezember"},
      {"task without a day", task(std::nullopt), "No date", "Kein Datum"},
  };
  const auto wall = std::make_shared<FixedWallClock>(noonOf(2025y / March / 10) - 2h);
  for (const auto& [language, locale] : {std::pair{"en", "en_US"}, std::pair{"de", "de_DE"}}) {
    const DeviceCalendar calendar({"UTC", locale, "gregorian"}, wall);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(language) + ": " + c.name);
      const WatchAIItemDateText date = watchAIItemDateText(c.item, calendar);
      const std::string shown =
          date.isKey ? TestWatchApp::resources()->localized(date.text, {language}) : date.text;
      EXPECT_EQ(shown, std::string(language) == "en" ? c.english : c.german);
    }
  }
}

std::string itemJSON(const char* id, const char* title, const char* extra) {
  return std::string(R"({"id":")") + id + R"(","title":")" + title +
         R"(","color":"Color-5","priority":1,"goal":0,"goalPeriodicity":0,)" + extra + "}";
}
const std::string kProposals =
    R"({"items":[)" + itemJSON("0B5C7E3A-1F2D-4C6B-9A8E-7D6C5B4A3F21", "Call mum", R"("kind":"task")") + "," +
    itemJSON("1B5C7E3A-1F2D-4C6B-9A8E-7D6C5B4A3F21", "Stretch", R"("kind":"habit","activeDays":[2,4])") +
    "]}";

// The watch with its creation screen open, and a phone that accepts speech and proposes kProposals.
struct CreationScreen {
  TestWatchApp watch{snapshotOf("T1")};

  explicit CreationScreen(bool reachable = true) {
    watch.phone.answer = [](const link::Dictionary& m) -> std::optional<link::Dictionary> {
      const std::string action = *link::valueAt<std::string>(m, key::action);
      if (action == wire::text(wire::Action::startSpeech)) return link::Dictionary{{key::speechReady, true}};
      if (action == wire::text(wire::Action::aiGenerate)) {
        return link::Dictionary{{key::aiResultJSON, link::Data{kProposals}}};
      }
      return link::Dictionary{};
    };
    EXPECT_TRUE(watch.screen->tapAdd());
    watch.clock.settle();
    if (!reachable) {
      // Listening stopped, then the phone went out of reach.
      EXPECT_TRUE(watch.screen->tapControl("mic"));
      watch.pair.setReachable(false);
      watch.clock.settle();
    }
  }
  WatchAICreationViewModel& model() { return *watch.app->scene().creationModel(); }
  const ui::LayoutRecord& layout() { return watch.layout(); }
  const ui::LayoutNode& node(const std::string& id) {
    const auto found = ui::findById(layout(), id);
    EXPECT_EQ(found.size(), 1u) << id;
    return watch.screen->current().nodes.at(found.at(0));
  }
  bool hasControl(const std::string& id) { return !ui::findById(layout(), id).empty(); }
  std::string dump() { return ui::dumpText(layout()); }
};

TEST(WatchAICreationViewTest, OpeningWithThePhoneThereListensAtOnceAndShowsTheExample) {
  CreationScreen screen;
  EXPECT_EQ(screen.model().phase(), Phase::streaming);
  EXPECT_TRUE(screen.watch.streamer->isRunning());
  EXPECT_TRUE(screen.watch.shows("Speak or type tasks, plans or habits to add. Example:"));
  EXPECT_TRUE(screen.watch.shows(screen.model().exampleAdvice()));
  EXPECT_FALSE(screen.hasControl("generate")) << "no text, no Generate button";
  EXPECT_EQ(screen.node("mic").role, "Button");
  EXPECT_FALSE(screen.watch.screen->submitText("typed")) << "while listening the panel only displays";
  const std::string dump = screen.dump();
  EXPECT_NE(dump.find("square.fill"), std::string::npos);
  EXPECT_NE(dump.find("easeInOut(0.7) repeatForever(autoreverses)"), std::string::npos) << dump;

  ASSERT_TRUE(screen.watch.screen->tapControl("mic"));
  screen.watch.clock.settle();
  EXPECT_EQ(screen.model().phase(), Phase::input);
  EXPECT_NE(screen.dump().find("mic.fill"), std::string::npos);
  EXPECT_EQ(screen.dump().find("repeatForever"), std::string::npos) << "the pulse settles once";
}

TEST(WatchAICreationViewTest, WithoutThePhoneTheMicrophoneAsksForTheIPhoneAndThePanelTakesText) {
  CreationScreen screen(/*reachable=*/false);
  EXPECT_EQ(screen.model().phase(), Phase::input);
  EXPECT_EQ(screen.node("mic").role, "Button");
  ASSERT_TRUE(screen.watch.screen->tapControl("mic"));
  screen.watch.clock.settle();
  EXPECT_EQ(screen.model().notification(), "iPhone needed");
  EXPECT_EQ(screen.model().phase(), Phase::input);
  const base::Status typed = screen.watch.screen->submitText("Call mum");
  ASSERT_TRUE(typed) << typed.error().message << screen.dump();
  EXPECT_EQ(screen.model().userText(), "Call mum");
  EXPECT_TRUE(screen.hasControl("generate"));
  EXPECT_NE(screen.dump().find("scale(1e-05, center)+opacity"), std::string::npos) << screen.dump();
  ASSERT_TRUE(screen.watch.screen->submitText("   "));
  EXPECT_EQ(screen.model().userText(), "   ") << "a submitted text replaces, never appends";
  EXPECT_TRUE(screen.hasControl("generate")) << "spaces alone still show the button";
}

TEST(WatchAICreationViewTest, ThePhoneDroppingDuringCaptureLeavesTheStopControlStoppingTheMicrophone) {
  CreationScreen screen;
  ASSERT_EQ(screen.model().phase(), Phase::streaming);
  screen.watch.pair.setReachable(false);
  screen.watch.clock.settle();
  EXPECT_EQ(screen.node("mic").role, "Button");
  EXPECT_NE(screen.dump().find("square.fill"), std::string::npos) << "still the stop control";
  ASSERT_TRUE(screen.watch.screen->tapControl("mic"));
  screen.watch.clock.settle();
  EXPECT_FALSE(screen.watch.streamer->isRunning()) << "the microphone is off";
  EXPECT_EQ(screen.model().phase(), Phase::input);
}

TEST(WatchAICreationViewTest, TheBannerLetsTapsThroughToGenerate) {
  CreationScreen screen(/*reachable=*/false);
  ASSERT_TRUE(screen.watch.screen->submitText("call mum and stretch"));
  ASSERT_TRUE(screen.watch.screen->tapControl("mic"));  // without the phone: "iPhone needed"
  screen.watch.clock.settle();
  ASSERT_TRUE(screen.hasControl("notification banner"));
  const ui::Rect banner = screen.node("notification banner").frame;
  const ui::Rect generate = screen.node("generate").frame;
  ASSERT_TRUE(banner.contains({generate.midX(), generate.y + generate.height / 2})) << screen.dump();
  screen.watch.pair.setReachable(true);  // the phone is back while the message still shows
  screen.watch.clock.settle();
  ASSERT_TRUE(screen.hasControl("notification banner"));
  const base::Status tapped = screen.watch.screen->tapControl("generate");
  EXPECT_TRUE(tapped) << tapped.error().message;
  EXPECT_EQ(screen.model().phase(), Phase::generating);
}

TEST(WatchAICreationViewTest, TheBannerGoesThreeSecondsAfterItAppearedWhateverCameInBetween) {
  CreationScreen screen(/*reachable=*/false);
  screen.model().toggleStreaming();  // without the phone: "iPhone needed"
  screen.watch.clock.settle();
  ASSERT_TRUE(screen.model().notification());
  EXPECT_TRUE(screen.hasControl("notification banner"));
  EXPECT_TRUE(screen.watch.shows("iPhone needed"));
  screen.watch.clock.advance(2s);
  screen.model().toggleStreaming();  // a second message while the banner shows
  screen.watch.clock.advance(999ms);
  EXPECT_TRUE(screen.hasControl("notification banner"));
  screen.watch.clock.advance(1ms);
  EXPECT_FALSE(screen.model().notification());
  EXPECT_FALSE(screen.hasControl("notification banner"));
}

TEST(WatchAICreationViewTest, GeneratedProposalsArePrunedAndTheEmptyListStillCloses) {
  CreationScreen screen;
  screen.watch.session->didReceiveMessage(
      {{key::action, wire::text(wire::Action::transcript)}, {key::transcript, "call mum and stretch"}});
  screen.watch.clock.settle();
  EXPECT_TRUE(screen.watch.shows("call mum and stretch"));
  EXPECT_NE(screen.dump().find("animation=easeOut(0.25) value=call mum and stretch"), std::string::npos)
      << "the panel scrolls to the newest words";
  ASSERT_TRUE(screen.watch.screen->tapControl("generate"));
  EXPECT_EQ(screen.model().phase(), Phase::generating);
  EXPECT_TRUE(screen.watch.shows("OK let me think"));
  EXPECT_FALSE(screen.hasControl("mic"));
  EXPECT_NE(screen.dump().find("bounce"), std::string::npos);
  // This phone sends no final transcript after the stop: the request goes out with the last one.
  screen.watch.clock.advance(WatchAICreationViewModel::kFinalTranscriptLimit);
  ASSERT_EQ(screen.model().phase(), Phase::results);
  for (const char* text : {"Call mum", "No date", "Stretch", "Mon Wed", "Add all"}) {
    EXPECT_TRUE(screen.watch.shows(text)) << text;
  }
  ASSERT_TRUE(screen.watch.screen->tapDeleteItem(2));
  ASSERT_TRUE(screen.watch.screen->tapDeleteItem(1));
  EXPECT_TRUE(screen.model().items().empty());
  EXPECT_EQ(screen.model().phase(), Phase::results);
  EXPECT_FALSE(screen.watch.screen->tapDeleteItem(1));
  const auto sentBefore = screen.watch.phoneMessages().size();
  ASSERT_TRUE(screen.watch.screen->tapControl("add all"));
  screen.watch.clock.settle();
  EXPECT_FALSE(screen.watch.app->scene().aiPresented());
  EXPECT_EQ(screen.watch.phoneMessages().size(), sentBefore) << "nothing to add, nothing sent";
}

// A screen reader hears each phase as it shows: the words coming in while listening, the wait, then each
// proposal with its day and its own delete button.
TEST(WatchAICreationViewTest, EachPhaseReadsWhatItShows) {
  CreationScreen screen;
  const auto spoken = [&] {
    return ui::dumpAccessibility(ui::accessibilityElements(screen.layout()), {.frames = false});
  };
  screen.watch.session->didReceiveMessage(
      {{key::action, wire::text(wire::Action::transcript)}, {key::transcript, "call mum and stretch"}});
  screen.watch.clock.settle();
  EXPECT_EQ(spoken(),
            "\"Pellory AI\" traits=header,staticText\n"
            "\"Close\" traits=button actions=\"close\"\n"
            "\"call mum and stretch\" traits=staticText,updatesFrequently\n"
            "\"Stop\" traits=button actions=\"toggleStreaming\"\n"
            "\"Generate\" traits=button actions=\"generate\"\n");
  ASSERT_TRUE(screen.watch.screen->tapControl("generate"));
  EXPECT_EQ(spoken(),
            "\"Pellory AI\" traits=header,staticText\n"
            "\"Close\" traits=button actions=\"close\"\n"
            "\"OK let me think\" traits=staticText\n"
            "\"In progress\" traits=updatesFrequently\n");
  screen.watch.clock.advance(WatchAICreationViewModel::kFinalTranscriptLimit);
  ASSERT_EQ(screen.model().phase(), Phase::results);
  EXPECT_EQ(spoken(),
            "\"Pellory AI\" traits=header,staticText\n"
            "\"Close\" traits=button actions=\"close\"\n"
            "\"Call mum, No date\" traits=staticText\n"
            "\"Delete\" traits=button actions=\"deleteItem 0B5C7E3A-1F2D-4C6B-9A8E-7D6C5B4A3F21\"\n"
            "\"Stretch, Mon Wed\" traits=staticText\n"
            "\"Delete\" traits=button actions=\"deleteItem 1B5C7E3A-1F2D-4C6B-9A8E-7D6C5B4A3F21\"\n"
            "\"Add all\" traits=button actions=\"addAll\"\n");
}

TEST(WatchAICreationViewTest, ClosingWhileListeningStopsTheMicrophoneAndTellsThePhone) {
  CreationScreen screen;
  ASSERT_TRUE(screen.watch.streamer->isRunning());
  std::weak_ptr<WatchAICreationViewModel> model = screen.model().shared_from_this();
  ASSERT_TRUE(screen.watch.screen->tapControl("close"));
  EXPECT_FALSE(screen.watch.streamer->isRunning());
  EXPECT_FALSE(screen.watch.app->scene().aiPresented());
  EXPECT_EQ(screen.watch.app->scene().creationModel(), nullptr);
  screen.watch.clock.settle();
  const auto messages = screen.watch.phoneMessages();
  ASSERT_FALSE(messages.empty());
  EXPECT_NE(messages.back().find("stopSpeech"), std::string::npos) << messages.back();
  EXPECT_EQ(ui::findById(screen.watch.layout(), "WatchAddButton").size(), 1u);
  EXPECT_TRUE(model.expired()) << "nothing of the screen survives its removal";
}

}  // namespace
}  // namespace pellory::watchapp
