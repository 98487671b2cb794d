#include <gtest/gtest.h>

#include <algorithm>
#include <variant>

#include "platform/ui/inspect.h"
#include "watchapp/watch_event_line.h"
#include "watchapp/watchapp_testing.h"

namespace pellory::watchapp {
namespace {

using testing::snapshotOf;
using testing::TestWatchApp;

// Where a node is drawn: its frame through its drawing transform.
ui::Rect drawn(const ui::LayoutNode& node) {
  const ui::Point a = node.transform.apply({node.frame.x, node.frame.y});
  const ui::Point b = node.transform.apply({node.frame.maxX(), node.frame.maxY()});
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

ui::Rect mirrored(ui::Rect rect) {
  return {WatchScreen::kSize.width - rect.maxX(), rect.y, rect.width, rect.height};
}

// The x of every page dot, the shown page's marked with a "*".
std::vector<std::string> pageDots(const ui::LayoutRecord& record) {
  std::vector<std::pair<double, std::string>> dots;
  for (const ui::DrawOp& op : record.operations) {
    const auto* fill = std::get_if<ui::FillShape>(&op);
    if (!fill || fill->geometry.rect.width != 6 || fill->geometry.rect.height != 6) continue;
    const ui::Rect at = fill->geometry.rect;
    dots.emplace_back(at.x,
                      std::to_string(static_cast<int>(at.x)) + (fill->paint.color.alpha == 1 ? "*" : ""));
  }
  std::ranges::sort(dots);
  std::vector<std::string> out;
  for (const auto& [x, text] : dots) out.push_back(text);
  return out;
}

// A screen of the app in one language, driven to the state a case names.
struct Screen {
  const char* name;
  std::function<void(TestWatchApp&)> reach;
};

const Screen kScreens[] = {
    {"today's page", [](TestWatchApp&) {}},
    {"tomorrow's page", [](TestWatchApp& watch) { watch.app->scene().swipe(+1); }},
    {"the iPhone needed alert",
     [](TestWatchApp& watch) {
       watch.pair.setReachable(false);
       watch.clock.settle();
       ASSERT_TRUE(watch.screen->tapAdd());
     }},
    {"the creation screen with a request",
     [](TestWatchApp& watch) {
       ASSERT_TRUE(watch.screen->tapAdd());
       watch.clock.settle();
       ASSERT_TRUE(watch.screen->tapControl("mic"));
       watch.clock.settle();
       ASSERT_TRUE(watch.screen->submitText("buy milk tomorrow"));
     }},
};

// Hebrew has no string table of its own, so its screens hold the English texts: right to left, every
// node of every screen is drawn where the English one is seen in a mirror, as the phone's widgets are.
TEST(WatchRightToLeftTest, UnderHebrewEveryScreenIsTheEnglishOneMirrored) {
  const auto cached = snapshotOf("T1 T2+ G1{2025-03-05} G2");
  for (const Screen& screen : kScreens) {
    TestWatchApp english(cached, "en"), hebrew(cached, "he");
    screen.reach(english);
    screen.reach(hebrew);
    const ui::LayoutRecord& ltr = english.layout();
    const ui::LayoutRecord& rtl = hebrew.layout();
    ASSERT_EQ(ltr.nodes.size(), rtl.nodes.size()) << screen.name;
    int unmirrored = 0;
    for (std::size_t i = 0; i < ltr.nodes.size(); ++i) {
      const ui::Rect expected = mirrored(drawn(ltr.nodes[i])), got = drawn(rtl.nodes[i]);
      const bool same = std::abs(expected.x - got.x) < 1e-6 && std::abs(expected.y - got.y) < 1e-6 &&
                        std::abs(expected.width - got.width) < 1e-6;
      if (!same && unmirrored++ < 5) {
        ADD_FAILURE() << screen.name << ": node " << i << " " << rtl.nodes[i].role << " \""
                      << rtl.nodes[i].text << "\" at x " << got.x << ", mirrored would be " << expected.x;
      }
    }
    EXPECT_EQ(unmirrored, 0) << screen.name;
  }
}

// Under Arabic, with its own texts, the rows are mirrored too: their titles (data, the same in every
// language) end where the English ones begin, seen in a mirror, and so do their circles.
TEST(WatchRightToLeftTest, UnderArabicTheRowsStartAtTheRight) {
  const auto cached = snapshotOf("T1 G1");
  TestWatchApp english(cached, "en"), arabic(cached, "ar");
  for (const char* title : {"Task T1", "Goal G1"}) {
    const auto ltr = ui::findByText(english.layout(), title), rtl = ui::findByText(arabic.layout(), title);
    ASSERT_EQ(ltr.size(), 1u) << title;
    ASSERT_EQ(rtl.size(), 1u) << title;
    const ui::Rect left = drawn(english.layout().nodes[ltr[0]]), right = drawn(arabic.layout().nodes[rtl[0]]);
    EXPECT_DOUBLE_EQ(right.x, mirrored(left).x) << title << " at x " << left.x << " in English";
  }
}

// The pages keep their order; right to left they run from the right, with their dots, and the next page
// is a swipe to the right away.
TEST(WatchRightToLeftTest, RightToLeftThePagesAndTheirDotsRunFromTheRight) {
  const auto cached = snapshotOf("T1");
  TestWatchApp english(cached, "en"), hebrew(cached, "he");
  EXPECT_EQ(pageDots(english.layout()), (std::vector<std::string>{"86", "96*", "106"}));
  EXPECT_EQ(pageDots(hebrew.layout()), (std::vector<std::string>{"86", "96*", "106"}));
  std::vector<std::string> lines;
  WatchEventHost host;
  host.screen = hebrew.screen.get();
  host.root = &hebrew.app->scene();
  host.emit = [&](const std::string& line) { lines.push_back(line); };
  ASSERT_TRUE(runWatchEventLine("swipe right", host));
  EXPECT_EQ(hebrew.app->scene().selection(), 2) << "tomorrow lies to the left";
  EXPECT_EQ(pageDots(hebrew.layout()), (std::vector<std::string>{"86*", "96", "106"}));
  ASSERT_TRUE(runWatchEventLine("swipe left", host));
  ASSERT_TRUE(runWatchEventLine("swipe left", host));
  EXPECT_EQ(hebrew.app->scene().selection(), 0);
  EXPECT_EQ(pageDots(hebrew.layout()), (std::vector<std::string>{"86", "96", "106*"}));
}

// "AI" is two words in Arabic: they share the row with the name, which is never broken or squeezed.
TEST(WatchRightToLeftTest, TheArabicCreationHeaderKeepsTheNameWholeAndBreaksOnlyBetweenWords) {
  TestWatchApp arabic(snapshotOf("T1"), "ar");
  ASSERT_TRUE(arabic.screen->tapAdd());
  arabic.clock.settle();
  const ui::LayoutRecord& record = arabic.layout();
  std::vector<std::vector<std::string>> headerLines;
  for (const ui::DrawOp& op : record.operations) {
    const auto* text = std::get_if<ui::DrawText>(&op);
    if (!text || text->lines.empty()) continue;
    std::vector<std::string> lines;
    for (const ui::TextLineRun& line : text->lines) lines.push_back(line.text);
    if (lines.front().starts_with("Pell") || lines.front().starts_with("الذ")) headerLines.push_back(lines);
  }
  EXPECT_EQ(headerLines, (std::vector<std::vector<std::string>>{{"Pellory"}, {"الذكاء", "الاصطناعي"}}));
}

// The watch draws an alert over the whole screen with nothing of the page showing through: in every
// language, the page's rows under it are covered by an opaque fill.
TEST(WatchRightToLeftTest, TheIPhoneNeededAlertCoversThePageWhole) {
  for (const char* language : {"en", "ar"}) {
    TestWatchApp watch(snapshotOf("T1 G1"), language);
    watch.pair.setReachable(false);
    watch.clock.settle();
    ASSERT_TRUE(watch.screen->tapAdd());
    const ui::LayoutRecord& record = watch.layout();
    const auto cover =
        std::find_if(record.nodes.rbegin(), record.nodes.rend(), [](const ui::LayoutNode& node) {
          return node.drawsContent && node.frame.width >= WatchScreen::kSize.width &&
                 node.frame.height >= WatchScreen::kSize.height;
        });
    ASSERT_NE(cover, record.nodes.rend()) << language;
    EXPECT_EQ(cover->opacity, 1) << language << ": the alert's " << cover->role;
  }
}

}  // namespace
}  // namespace pellory::watchapp
