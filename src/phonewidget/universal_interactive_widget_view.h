#pragma once

#include <functional>

#include "phonewidget/widget_day.h"
#include "platform/ui/view.h"

namespace pellory::phonewidget {

// The frame both home-screen widgets share: a header with today's date and progress above the
// content that the family's builder makes, or the no-active-goals rectangle when nothing is shown.
// The family and the rendering mode come from the environment; "now" from the environment's calendar.
struct UniversalInteractiveWidgetView {
  SharedWidgetSharable sharable;
  std::function<ui::View()> systemSmallView;
  std::function<ui::View()> systemMediumView;
  std::function<ui::View()> systemLargeView;

  ui::View body(const ui::Environment& environment) const;

  // The frame around `Content{sharable, family}` for each family, made when the family is drawn.
  template <class Content>
  static UniversalInteractiveWidgetView around(const SharedWidgetSharable& sharable) {
    const auto builder = [sharable](base::WidgetFamily family) {
      return [sharable, family] { return ui::View(Content{sharable, family}); };
    };
    return {sharable, builder(base::WidgetFamily::systemSmall), builder(base::WidgetFamily::systemMedium),
            builder(base::WidgetFamily::systemLarge)};
  }
};

}  // namespace pellory::phonewidget
