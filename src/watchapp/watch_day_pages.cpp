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

ui::View pageView(const DayPage& page, const ui::Environment& environment) {
  std::vector<ui::View> rows;
  if (page.shown.empty()) {
    rows.push_back(emptyState(page.dayHasItems));
  } else {
    for (const auto& item : page.shown) rows.push_back(WatchGoalRow{item, page.day, page.denyGoalToggle});
  }
  ui::View section = ui::Section(header(page), std::move(rows));
  if (auto scroll = environment.object<WatchPageScroll>(); scroll && scroll->offset != 0) {
    section = section.offset(0, -scroll->offset);  // the list clips what moves past its top
  }
  return ui::List({section}).navigationTitle(environment.localized(page.titleKey));
}

// The page of the day `offset` days from now (yesterday −1, tomorrow +1); its counts are the day's
// items done on that day.
DayPage neighbourPage(const WatchDataStore& store, int offset, const char* titleKey,
                      daymodel::DayItems shown) {
  const calendar::DeviceCalendar& calendar = store.calendar();
  const calendar::Instant day = calendar.addingDays(calendar.now(), offset);
  const daymodel::DayItems all =
      daymodel::dayItems(day, store.sharable().tasks, store.sharable().goals, calendar);
  const auto done = std::count_if(all.begin(), all.end(),
                                  [&](const auto& item) { return daymodel::isDoneOn(item, day, calendar); });
  return {titleKey,   day,         std::move(shown), {static_cast<int>(done), static_cast<int>(all.size())},
          offset > 0, !all.empty()};
}

}  // namespace

ui::View WatchYesterdayView::body(const ui::Environment& environment) const {
  const WatchDataStore& store = storeIn(environment);
  return pageView(neighbourPage(store, -1, "Yesterday", store.yesterdayItems()), environment);
}

ui::View WatchTodayView::body(const ui::Environment& environment) const {
  const WatchDataStore& store = storeIn(environment);
  const calendar::DeviceCalendar& calendar = store.calendar();
  const calendar::Instant now = calendar.now();
  const daymodel::WidgetSharable& snapshot = store.sharable();
  daymodel::DayItems all = daymodel::dayItems(now, snapshot.tasks, snapshot.goals, calendar);
  const daymodel::DayProgress progress{
      static_cast<int>(daymodel::completedTodayItems(snapshot.tasks, snapshot.goals, calendar).size()),
      static_cast<int>(all.size())};
  const bool dayHasItems = !all.empty();
  return pageView({"Today", now, store.arrangedItems(std::move(all), now), progress, false, dayHasItems},
                  environment);
}

ui::View WatchTomorrowView::body(const ui::Environment& environment) const {
  const WatchDataStore& store = storeIn(environment);
  return pageView(neighbourPage(store, 1, "Tomorrow", store.tomorrowItems()), environment);
}

}  // namespace pellory::watchapp
