#include "daymodel/usual_day_key.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <memory>
#include <string>

#include "platform/calendar/device_calendar.h"
#include "platform/calendar/fixed_wall_clock.h"

namespace pellory::daymodel {
namespace {

std::string written(UsualDayKey key) {
  char text[kLongestUsualDayKey];
  return std::string(text, writeUsualDayKey(key, text));
}

TEST(UsualDayKey, ReadsEachDigitSystemAndWritesTheSameTextBack) {
  const struct {
    const char* key;
    std::uint32_t number;
  } cases[] = {
      {"2027-01-04", 20270104},
      {"٢٠٢٧-٠١-٠٤", 20270104},
      {"۱۴۰۵-۱۰-۱۴", 14051014},
      {"२०२७-०१-०४", 20270104},
      {"২০২৭-০১-০৪", 20270104},
      {"๒๕๗๐-๐๑-๐๔", 25700104},
      {"၂၀၂၇-၀၁-၀၄", 20270104},
      {"\U0001E952\U0001E950\U0001E952\U0001E957-\U0001E950\U0001E951-\U0001E950\U0001E954", 20270104},
      {"0000-00-00", 0},
      {"9999-99-99", 99999999},
  };
  for (const auto& c : cases) {
    const auto key = usualDayKey(c.key);
    ASSERT_TRUE(key) << c.key;
    EXPECT_EQ(key->number, c.number) << c.key;
    EXPECT_EQ(written(*key), c.key);
  }
  EXPECT_EQ(usualDayKey("2027-01-04")->digits, 0);
  EXPECT_NE(usualDayKey("٢٠٢٧-٠١-٠٤")->digits, usualDayKey("۱۴۰۵-۱۰-۱۴")->digits);
}

TEST(UsualDayKey, RefusesEveryOtherShape) {
  for (const char* key :
       {"", "2027-1-4", "2027/01/04", "20270104", "2027-01-04 ", "٢٠٢7-٠١-٠٤",  // digits of two systems
        "٢٠٢٧/٠١/٠٤", "٢٠٢٧-٠١-٠", "٢٠٢٧-٠١-٠٤٠", "٢٠٢٧−٠١−٠٤",                 // U+2212 minus signs
        "\xC0\xB0\xC0\xB0\xC0\xB0\xC0\xB0-\xC0\xB0\xC0\xB0-\xC0\xB0\xC0\xB0",   // overlong Latin zeros
        "\xD9\xA0\xD9\xA0\xD9\xA0\xD9-\xA0\xD9\xA0\xD9-\xA0\xD9\xA0\xA0",       // a hyphen inside a digit
        "ⅠⅡⅢⅣ-ⅤⅥ-ⅦⅧ", "abcd-ef-gh"}) {
    EXPECT_EQ(usualDayKey(key), std::nullopt) << key;
  }
}

// Whatever locale the device has, its day keys take the usual shape: every locale's own digits are known.
TEST(UsualDayKey, EveryLocalesDayKeyIsUsual) {
  using namespace std::chrono;
  const calendar::Instant day{sys_days{2027y / January / 4} + 12h};
  int32_t count = 0;
  const icu::Locale* locales = icu::Locale::getAvailableLocales(count);
  for (int32_t i = 0; i < count; ++i) {
    const calendar::DeviceCalendar device({"UTC", locales[i].getName(), "gregorian"},
                                          std::make_shared<calendar::FixedWallClock>(day));
    const std::string key = device.dayKey(day);
    const auto usual = usualDayKey(key);
    EXPECT_TRUE(usual && usual->number == 20270104) << locales[i].getName() << " " << key;
  }
}

}  // namespace
}  // namespace pellory::daymodel
