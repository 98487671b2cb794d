#include "watchwidget/watch_count_text.h"

namespace pellory::watchwidget {

ui::View watchCountText(const daymodel::DayProgress& progress) {
  return ui::LocalizedText("%lld / %lld",
                           {static_cast<long long>(progress.done), static_cast<long long>(progress.total)});
}

ui::LocalizedString spokenProgress(const daymodel::DayProgress& progress) {
  if (progress.total == 0) return {"There are no active goals today"};
  return {"%lld out of %lld completed today",
          {static_cast<long long>(progress.done), static_cast<long long>(progress.total)}};
}

}  // namespace pellory::watchwidget
