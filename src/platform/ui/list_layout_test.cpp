#include <gtest/gtest.h>

#include <numeric>

#include "platform/ui/inspect.h"
#include "platform/ui/layout.h"

namespace pellory::ui {
namespace {

// A row's list insets (6 above and below) and the spacing between rows (4): a row of height h takes
// h + 12 of the content, and rows sit 4 apart.
constexpr double kRowInsets = 12;
constexpr double kSpacing = 4;
constexpr Size kCanvas{100, 200};

// The height of the n-th row's content: rows differ, so that where a row is depends on every row above it.
double rowHeight(std::size_t row) {
  return 20 + static_cast<double>(row % 7) * 5;
}

// A list of `count` rows, each a rectangle of its row's height named "row N", counting the rows it makes.
struct LongList {
  std::size_t count;
  std::shared_ptr<ListState> state = std::make_shared<ListState>();
  std::shared_ptr<std::size_t> made = std::make_shared<std::size_t>(0);

  View view() const {
    return List({Section(EmptyView(), ForEach{.count = count,
                                              .row =
                                                  [made = made](std::size_t row) {
                                                    ++*made;
                                                    return Rectangle()
                                                        .frame(std::nullopt, rowHeight(row))
                                                        .id("row " + std::to_string(row));
                                                  },
                                              .id = [](std::size_t row) { return std::to_string(row); }})},
                {.state = state});
  }
  LayoutRecord laidOut() const {
    FixedAdvanceTextMeasurer measurer;
    *made = 0;
    return layout(view(), kCanvas, Environment{}, measurer);
  }
  // Where the n-th row's node is in the content, as the whole list lays it out: below the (empty) header
  // and every row above it.
  static double topOf(std::size_t row) {
    double top = kSpacing;  // after the header, 0 high
    for (std::size_t above = 0; above < row; ++above) top += rowHeight(above) + kRowInsets + kSpacing;
    return top + kRowInsets / 2;
  }
  static double contentHeight(std::size_t count) { return topOf(count) - kRowInsets / 2 - kSpacing; }
};

// The rows the record holds, by name.
std::vector<std::string> rowsIn(const LayoutRecord& record) {
  std::vector<std::string> rows;
  for (const LayoutNode& node : record.nodes) {
    if (node.identifier.starts_with("row ")) rows.push_back(node.identifier);
  }
  return rows;
}

TEST(LazyList, MakesOnlyTheRowsInItsWindowAndAMarginAroundIt) {
  const LongList list{1000};
  const LayoutRecord record = list.laidOut();
  ASSERT_EQ(record.lists.size(), 1u);
  const LaidOutList& laidOut = record.lists.front();
  EXPECT_EQ(laidOut.rowCount, 1000u);
  EXPECT_EQ(laidOut.firstRowMade, 0u);
  // 200 points of window and a margin of 100 below it: rows 0 to 6 (row 6's slot starts at 295, row 7's
  // at 361).
  EXPECT_EQ(laidOut.rowsMade, 7u);
  EXPECT_EQ(*list.made, 7u);
  EXPECT_EQ(rowsIn(record).size(), 7u);
  EXPECT_EQ(record.nodes[static_cast<std::size_t>(findById(record, "row 3").at(0))].frame.y,
            LongList::topOf(3));
}

TEST(LazyList, ScrollingMakesTheRowsItBringsInWhereTheWholeListHasThem) {
  const LongList list{1000};
  list.state->scrollTo(LongList::topOf(500) - 6);
  const LayoutRecord record = list.laidOut();
  const LaidOutList& laidOut = record.lists.front();
  EXPECT_EQ(laidOut.offset, LongList::topOf(500) - 6);
  EXPECT_LT(laidOut.firstRowMade, 500u);
  EXPECT_GT(laidOut.firstRowMade, 490u) << "only a margin above the window";
  EXPECT_LT(laidOut.rowsMade, 20u);
  EXPECT_EQ(rowsIn(record).front(), "row " + std::to_string(laidOut.firstRowMade));
  const LayoutNode& row = record.nodes[static_cast<std::size_t>(findById(record, "row 500").at(0))];
  EXPECT_EQ(row.frame.y, LongList::topOf(500)) << "every row above it measured as it is";
  EXPECT_EQ(row.transform.apply({0, row.frame.y}).y, 6) << "scrolled to the list's top";
  // What it measured is kept: back there, it makes only the rows in its window.
  const LayoutRecord again = list.laidOut();
  EXPECT_EQ(*list.made, again.lists.front().rowsMade);
  EXPECT_EQ(rowsIn(again), rowsIn(record));
}

TEST(LazyList, IsHeldAtTheEndOfItsContentAndCountsTheRowsNotMeasuredAsTheAverage) {
  const LongList list{300};
  const LayoutRecord top = list.laidOut();
  double measured = 0;
  for (std::size_t row = 0; row < 7; ++row) measured += rowHeight(row) + kRowInsets;
  // The empty header, then 300 rows of the 7 measured ones' average, each 4 below the one before.
  EXPECT_NEAR(top.lists.front().contentHeight, 300 * (measured / 7 + kSpacing), 1e-9);

  list.state->scrollTo(1e9);
  const LayoutRecord end = list.laidOut();
  const double content = LongList::contentHeight(300);
  EXPECT_EQ(end.lists.front().contentHeight, content) << "every row above the window is measured";
  EXPECT_EQ(list.state->offset(), content - kCanvas.height);
  EXPECT_EQ(rowsIn(end).back(), "row 299");
  EXPECT_EQ(end.lists.front().firstRowMade + end.lists.front().rowsMade, 300u);

  list.state->scrollTo(-50);
  EXPECT_EQ(list.laidOut().lists.front().offset, 0);
}

TEST(LazyList, AListThatMustBeAsTallAsItsContentIsMadeWhole) {
  const LongList list{40};
  FixedAdvanceTextMeasurer measurer;
  const LayoutRecord record = layout(ScrollView(list.view()), kCanvas, Environment{}, measurer);
  EXPECT_TRUE(record.lists.empty());
  EXPECT_EQ(rowsIn(record).size(), 40u);
}

TEST(LazyList, SectionsAndViewsInTheListAreSlotsOfOneColumn) {
  FixedAdvanceTextMeasurer measurer;
  const View view = List({Section(Text("A"), {Text("a1"), Text("a2")}), Text("loose"),
                          Section(Text("B"), {Text("b1").listRowBackground(Color::red())})});
  EXPECT_EQ(dumpText(layout(view.font(Font::system(10)), {60, 200}, Environment{}, measurer)),
            "Canvas [0,0 60x200]\n"
            "  List [0,0 60x200]\n"
            "    Section [0,0 60x68]\n"
            "      Text \"A\" [8,0 5x12] color=#000000 font=Inter 10 regular\n"
            "      Text \"a1\" [8,22 10x12] color=#000000 font=Inter 10 regular\n"
            "      Text \"a2\" [8,50 10x12] color=#000000 font=Inter 10 regular\n"
            "    Text \"loose\" [0,72 25x12] color=#000000 font=Inter 10 regular\n"
            "    Section [0,88 60x40]\n"
            "      Text \"B\" [8,88 5x12] color=#000000 font=Inter 10 regular\n"
            "      Color [0,104 60x24] layer=listRowBackground fill=#ff383c\n"
            "      Text \"b1\" [8,110 10x12] color=#000000 font=Inter 10 regular\n");
}

TEST(TabViewTest, MakesOnlyTheShownPage) {
  auto made = std::make_shared<std::vector<int>>();
  const auto page = [made](int tag, bool tagInside) {
    View content = EnvironmentReader([made, tag, tagInside](const Environment&) {
      made->push_back(tag);
      View text = Text(std::to_string(tag));
      return tagInside ? text.tag(tag) : text;
    });
    return tagInside ? content : content.padding(1).tag(tag);
  };
  FixedAdvanceTextMeasurer measurer;
  const LayoutRecord record =
      layout(TabView(2, {page(0, false), page(1, true), page(2, false), page(3, false)}), {100, 100},
             Environment{}, measurer);
  EXPECT_EQ(findByText(record, "2").size(), 1u);
  EXPECT_EQ(*made, (std::vector<int>{1, 2})) << "page 1's tag shows only once it is made";
}

}  // namespace
}  // namespace pellory::ui
