#include "watchapp/watch_day_pages.h"

#include <algorithm>
#include <cassert>

#include "daymodel/day_list.h"
#include "watchapp/watch_data_store.h"
#include "watchapp/watch_goal_row.h"

namespace pellory::watchapp {

namespace {

// What distinguishes one page from another.
struct DayPage {
  const char* titleKey;
  calendar::Instant day;
  daymodel::DayItems shown;
  daymodel::DayProgress progress;  // of the whole day, before hiding or reordering
  bool denyGoalToggle;
  bool dayHasItems;
};

const WatchDataStore& storeIn(const ui::Environment& environment) {
  auto store = environment.object<WatchDataStore>();
  assert(store && "a day page needs the WatchDataStore in its environment");
  return *store;
}

ui::View header(const DayPage& page) {
  const auto secondary = [](ui::View text) {
    return text.font(ui::Font::system(12, ui::FontWeight::Semibold)).foregroundStyle(ui::Color::secondary());
  };
  // The page's title heads it already (its navigation title); the count is read in words.
  std::vector<ui::View> parts{secondary(ui::LocalizedText(page.titleKey)).accessibilityHidden(),
                              ui::Spacer()};
  if (page.progress.total != 0) {
    const std::vector<ui::FormatArgument> counts{static_cast<long long>(page.progress.done),
                                                 static_cast<long long>(page.progress.total)};
    parts.push_back(secondary(ui::LocalizedText("%lld / %lld", counts))
                        .accessibilityLabel(ui::LocalizedString{"%lld out of %lld done", counts}));
  }
  return ui::HStack(std::move(parts));
}

ui::View emptyState(bool dayHasItems) {
  const ui::LinearGradient sealFill{
      {ui::Color::indigo(), ui::Color::pink()}, ui::UnitPoint::topTrailing(), ui::UnitPoint::bottomLeading()};
  return ui::VStack({ui::Image("checkmark.seal.fill")
                         .font(ui::Font::system(28, ui::FontWeight::Regular))
                         .foregroundStyle(sealFill)
                         .accessibilityHidden(),  // decoration: the words say it
                     ui::LocalizedText(dayHasItems ? "All done" : "Nothing planned")
                         .font(ui::Font::system(14, ui::FontWeight::Medium))
                         .multilineTextAlignment(ui::TextAlignment::Center)
                         .foregroundStyle(ui::Color::secondary())},
                    {.alignment = ui::HorizontalAlignment::Center, .spacing = 8})
      .padding()
      .frame(ui::FlexibleFrame{.maxWidth = ui::kInfinity, .maxHeight = ui::kInfinity})
      .listRowBackground(ui::Color::clear());
}

ui::View pageView(DayPage page, const ui::Environment& environment) {
  ui::View section = ui::Section(header(page), {emptyState(page.dayHasItems)});
  if (!page.shown.empty()) {
    // Rows are made as the list shows them, from the items the page holds once.
    auto items = std::make_shared<const daymodel::DayItems>(std::move(page.shown));
    section = ui::Section(
        header(page),
        ui::ForEach{.count = items->size(),
                    .row = [items, day = page.day, deny = page.denyGoalToggle](std::size_t row) -> ui::View {
                      return WatchGoalRow{(*items)[row], day, deny};
                    },
                    .id = [items](std::size_t row) { return (*items)[row].id(); }});
  }
  return ui::List({section}, {.state = environment.object<ui::ListState>()})
      .navigationTitle(environment.localized(page.titleKey));
}

// The page of a day: its items, and its counts (the items done on the day, of all its items). The page
// shows one day, so its items carry only that day's entries of the goals' histories.
DayPage dayPage(const WatchDataStore& store, calendar::Instant day, const char* titleKey,
                bool denyGoalToggle) {
  const calendar::DeviceCalendar& calendar = store.calendar();
  daymodel::DayItems all =
      daymodel::dayItemsOfDay(day, store.sharable().tasks, store.sharable().goals, calendar);
  const auto done = std::count_if(all.begin(), all.end(),
                                  [&](const auto& item) { return daymodel::isDoneOn(item, day, calendar); });
  const daymodel::DayProgress progress{static_cast<int>(done), static_cast<int>(all.size())};
  const bool dayHasItems = !all.empty();
  return {titleKey, day, store.arrangedItems(std::move(all), day), progress, denyGoalToggle, dayHasItems};
}

// Yesterday's (−1) or tomorrow's (+1) page: the items the store arranges for that day.
DayPage neighbourPage(const WatchDataStore& store, int offset, const char* titleKey) {
  const calendar::DeviceCalendar& calendar = store.calendar();
  return dayPage(store, calendar.addingDays(calendar.now(), offset), titleKey, offset > 0);
}

}  // namespace

ui::View WatchYesterdayView::body(const ui::Environment& environment) const {
  return pageView(neighbourPage(storeIn(environment), -1, "Yesterday"), environment);
}

ui::View WatchTodayView::body(const ui::Environment& environment) const {
  const WatchDataStore& store = storeIn(environment);
  // Its count is today's done items of today's list, read at the same instant as the list.
  return pageView(dayPage(store, store.calendar().now(), "Today", false), environment);
}

ui::View WatchTomorrowView::body(const ui::Environment& environment) const {
  return pageView(neighbourPage(storeIn(environment), 1, "Tomorrow"), environment);
}

}  // namespace pellory::watchapp
