#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "platform/haptics/haptic_engine.h"

namespace pellory::haptics {
namespace {

TEST(HapticType, CarriesThePlatformsRawValues) {
  const std::vector<std::pair<HapticType, int>> cases = {
      {HapticType::success, 3}, {HapticType::failure, 4}, {HapticType::start, 6},
      {HapticType::stop, 7},    {HapticType::click, 8},
  };
  for (const auto& [type, raw] : cases) {
    EXPECT_EQ(static_cast<int>(type), raw) << name(type);
    EXPECT_EQ(hapticType(name(type)), type);
  }
  EXPECT_EQ(hapticType("Click"), std::nullopt);
}

TEST(HostHapticEngine, RecordsShowsAndLogsEveryHapticInOrder) {
  std::ostringstream shown;
  std::vector<HapticType> logged;
  HostHapticEngine engine({.show = &shown, .log = [&](HapticType type) { logged.push_back(type); }});
  for (HapticType type :
       {HapticType::click, HapticType::start, HapticType::stop, HapticType::success, HapticType::failure}) {
    engine.play(type);
  }
  EXPECT_EQ(engine.playedNames(), "click start stop success failure");
  EXPECT_EQ(logged, engine.played());
  EXPECT_EQ(shown.str(),
            "haptic click (8)\nhaptic start (6)\nhaptic stop (7)\nhaptic success (3)\nhaptic failure (4)\n");
}

}  // namespace
}  // namespace pellory::haptics
