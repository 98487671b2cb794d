// What the wearer asks for, as any text: the rules that turn it into proposals never crash, and every
// proposal keeps its documented form (a title, a palette colour, a task's day from today on, a habit's
// weekdays ascending within 1 to 7).
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "phoneapp/request_rules.h"

namespace {

void check(bool holds) {
  if (!holds) std::abort();
}

bool isPaletteColor(const std::string& color) {
  for (int n = 1; n <= 12; ++n) {
    if (color == "Color-" + std::to_string(n)) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pellory::phoneapp;
  const std::string_view request(reinterpret_cast<const char*>(data), size);
  const std::chrono::year_month_day today{std::chrono::year(2027) / 3 / 3};
  for (const ProposedItem& item : proposeItems(request, today)) {
    check(!item.title.empty() && isPaletteColor(item.color));
    if (item.kind == ProposedItem::Kind::Task) {
      check(item.dayOffset >= 0 && item.activeDays.empty());
    } else {
      check(!item.activeDays.empty());
      for (std::size_t i = 0; i < item.activeDays.size(); ++i) {
        check(item.activeDays[i] >= 1 && item.activeDays[i] <= 7);
        check(i == 0 || item.activeDays[i - 1] < item.activeDays[i]);
      }
    }
    (void)describe(item);
  }
  check(isPaletteColor(paletteColorForTitle(request)));
  return 0;
}
