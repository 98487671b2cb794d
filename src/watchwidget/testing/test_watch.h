#pragma once

// The test binary's watch: the extension process configured once, on first use, with a settable clock
// (2025-03-05T10:00:00Z, a Wednesday, in UTC and US English) and an app group whose content each test
// sets. The day fixtures of daymodel/testing/day_fixtures.h.

#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "daymodel/testing/day_fixtures.h"
#include "daymodel/widget_sharable.h"
#include "platform/calendar/fixed_wall_clock.h"
#include "platform/storage/memory_key_value_suite.h"
#include "watchwidget/watch_widget_process.h"

namespace pellory::watchwidget::testing {

using pellory::daymodel::testing::describeSnapshot;
using pellory::daymodel::testing::march5;
using pellory::daymodel::testing::snapshotOfDay;

struct TestWatch {
  std::shared_ptr<calendar::FixedWallClock> clock = std::make_shared<calendar::FixedWallClock>(march5());
  std::shared_ptr<const calendar::DeviceCalendar> calendar = std::make_shared<const calendar::DeviceCalendar>(
      calendar::CalendarSettings{"UTC", "en_US", "gregorian"}, clock);
  std::optional<storage::StoredValue> stored;  // the value under "widgetSharableData", if any
  bool suiteUnavailable = false;

  // The watch of this test binary, back at march5() with an empty, available app group.
  static TestWatch& reset() {
    static TestWatch& watch = configure();
    watch.clock->set(march5());
    watch.stored.reset();
    watch.suiteUnavailable = false;
    return watch;
  }

 private:
  static TestWatch& configure() {
    static TestWatch watch;
    widgetkit::ExtensionEnvironment process = watchWidgetProcess().defaults();
    process.device = storage::Device(base::DeviceKind::Watch, "/nonexistent/watch");
    process.calendar = *watch.calendar;
    process.openSuite = [](const storage::Device&, const std::string&,
                           storage::SuiteOpening) -> base::Result<std::unique_ptr<storage::KeyValueSuite>> {
      if (watch.suiteUnavailable) return base::Error{"the app group cannot be opened"};
      auto suite = std::make_unique<storage::InMemoryKeyValueSuite>();
      if (watch.stored && !suite->write(daymodel::kWidgetSharableDataKey, *watch.stored))
        return base::Error{"write failed"};
      return std::unique_ptr<storage::KeyValueSuite>(std::move(suite));
    };
    watchWidgetProcess().configure(std::move(process));
    return watch;
  }
};

}  // namespace pellory::watchwidget::testing
