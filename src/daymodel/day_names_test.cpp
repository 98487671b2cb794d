#include "daymodel/day_names.h"

#include <gtest/gtest.h>

#include <map>

#include "daymodel/day_list.h"
#include "platform/calendar/fixed_wall_clock.h"

namespace pellory::daymodel {
namespace {

using namespace std::chrono;

// Monday 4 January 2027, noon in Cairo: a locale switch changes digits and calendar, never the zone.
const calendar::Instant kDay{sys_days{2027y / January / 4} + 10h};

const char* const kLocales[] = {"en_US", "ar_EG", "th_TH", "ja_JP@calendar=japanese", "fa_IR"};

calendar::DeviceCalendar deviceUnder(const char* locale) {
  return calendar::DeviceCalendar({"Africa/Cairo", locale, ""},
                                  std::make_shared<calendar::FixedWallClock>(kDay));
}

std::map<std::string, bool> entriesOf(const DoneDays& days) {
  std::map<std::string, bool> entries;
  days.forEach([&](std::string_view key, bool done) { entries.emplace(std::string(key), done); });
  return entries;
}

TEST(DayNames, TheDevicesKeysAreTheFiveLocalesOwn) {
  const std::map<std::string, std::string> keys = {{"en_US", "2027-01-04"},
                                                   {"ar_EG", "٢٠٢٧-٠١-٠٤"},
                                                   {"th_TH", "2570-01-04"},
                                                   {"ja_JP@calendar=japanese", "0009-01-04"},
                                                   {"fa_IR", "۱۴۰۵-۱۰-۱۴"}};
  for (const char* locale : kLocales)
    EXPECT_EQ(DayNames(deviceUnder(locale), kDay).deviceKey(), keys.at(locale));
}

// Ticks and tasks stored under one locale count under every other, on their own day and no other.
TEST(DayNames, ADayWrittenUnderOneLocaleIsTheSameDayUnderEveryOther) {
  for (const char* writer : kLocales) {
    const calendar::DeviceCalendar written = deviceUnder(writer);
    WidgetSharable::Goal goal{"Stretch", "Color-1", {}, "G1", std::nullopt};
    goal.doneDays.set(written.dayKey(kDay), true);
    goal.doneDays.set(written.dayKey(written.addingDays(kDay, -1)), false);
    const WidgetSharable::Task task{"Buy bread", "Color-2", written.dayKey(kDay), false, "T1"};
    for (const char* reader : kLocales) {
      const calendar::DeviceCalendar device = deviceUnder(reader);
      const std::string pair = std::string(writer) + " -> " + reader;
      EXPECT_TRUE(isDoneOn(goal, kDay, device)) << pair;
      EXPECT_FALSE(isDoneOn(goal, device.addingDays(kDay, -1), device)) << pair;
      EXPECT_FALSE(isDoneOn(goal, device.addingDays(kDay, 1), device)) << pair;
      EXPECT_EQ(dayItems(kDay, {task}, {}, device).size(), 1u) << pair;
      EXPECT_EQ(dayItems(device.addingDays(kDay, 1), {task}, {}, device).size(), 0u) << pair;
      EXPECT_EQ(todayProgress(WidgetSharable{{task}, {goal}, false, {}}, device), (DayProgress{1, 2}))
          << pair;
    }
  }
}

// An untick changes every spelling of the day present, and is written in the device's own; so no other
// spelling keeps the day done, under either locale.
TEST(DayNames, AFlipChangesEverySpellingOfTheDayAndWritesTheDevicesOwn) {
  for (const char* writer : kLocales) {
    for (const char* reader : kLocales) {
      const calendar::DeviceCalendar written = deviceUnder(writer), device = deviceUnder(reader);
      const std::string pair = std::string(writer) + " -> " + reader;
      DoneDays days;
      days.set(written.dayKey(kDay), true);
      days.set(written.dayKey(written.addingDays(kDay, 1)), true);
      const DayNames day(device, kDay);
      days.flip(day);
      EXPECT_FALSE(days.isDone(day)) << pair;
      EXPECT_FALSE(days.isDone(DayNames(written, kDay))) << pair;
      EXPECT_EQ(days.find(day.deviceKey()), false) << pair;
      EXPECT_TRUE(days.isDone(DayNames(written, written.addingDays(kDay, 1)))) << pair;
      days.flip(day);
      EXPECT_TRUE(days.isDone(DayNames(written, kDay))) << pair;
      EXPECT_EQ(entriesOf(days).size(), std::string(writer) == reader ? 2u : 3u) << pair;
    }
  }
}

TEST(DayNames, TheDevicesOwnKeyDecidesWhenTheSpellingsDisagree) {
  const DayNames day(deviceUnder("ar_EG"), kDay);
  DoneDays days;
  days.set("2027-01-04", true);
  days.set("٢٠٢٧-٠١-٠٤", false);
  EXPECT_EQ(days.find(day), false);
  days.erase("٢٠٢٧-٠١-٠٤");
  EXPECT_EQ(days.find(day), true);
  EXPECT_EQ(days.find(DayNames(deviceUnder("ar_EG"), kDay + std::chrono::days{1})), std::nullopt);
}

TEST(DayNames, NamesTheDayByItsKeysOnly) {
  const DayNames day(deviceUnder("en_US"), kDay);
  for (const char* key :
       {"2027-01-04", "٢٠٢٧-٠١-٠٤", "2570-01-04", "0009-01-04", "۱۴۰۵-۱۰-۱۴", "१४०५-१०-१४"}) {
    EXPECT_TRUE(day.isNamedBy(key)) << key;
  }
  for (const char* key : {"2027-01-05", "٢٠٢٧-٠١-٠٥", "2027-1-4", "", "0009-01-05", "2027-01-04 "}) {
    EXPECT_FALSE(day.isNamedBy(key)) << key;
  }
  // A key of a calendar outside the known ones names its day only as itself.
  const DayNames chinese(deviceUnder("zh_CN@calendar=chinese"), kDay);
  EXPECT_TRUE(chinese.isNamedBy(chinese.deviceKey()));
  EXPECT_TRUE(chinese.isNamedBy("2027-01-04"));
}

}  // namespace
}  // namespace pellory::daymodel
