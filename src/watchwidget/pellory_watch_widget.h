#pragma once

#include "platform/ui/view.h"
#include "platform/widgetkit/widget_configuration.h"
#include "watchwidget/watch_widget_entry.h"
#include "watchwidget/watch_widget_provider.h"

namespace pellory::watchwidget {

inline constexpr const char* kWatchWidgetKind = "PelloryWatchWidget";

// The one complication widget: a static configuration with the watch provider, named "Pellory" and
// described as "Pellory widget" (string-table keys), offering the circular, rectangular, inline and
// corner families in that order, with the platform's content margins.
struct PelloryWatchWidget {
  std::string kind = kWatchWidgetKind;

  widgetkit::StaticConfiguration configuration() const;
  WatchWidgetProvider provider() const { return {}; }
  // What the widget draws for an entry: the entry view over a clear container background, so the
  // face shows through.
  ui::View content(WatchWidgetEntry entry) const;
};

// The extension's widget bundle: exactly one widget, PelloryWatchWidget.
struct PelloryWatchWidgetBundle {
  widgetkit::WidgetBundleDescription body() const;
};

}  // namespace pellory::watchwidget
