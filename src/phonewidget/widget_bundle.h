#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "phonewidget/provider.h"
#include "phonewidget/widget_kinds.h"
#include "platform/ui/view.h"
#include "platform/widgetkit/widget_configuration.h"

namespace pellory::phonewidget {

// The entry, shared by the views of one render rather than copied into each.
using SharedEntry = std::shared_ptr<const SimpleEntry>;

// The entry view of the plain widget: the tiles on the home screen, the gauge and the list on the
// lock screen, nothing for any other family (read from the environment).
struct PelloryWidgetEntryView {
  SharedEntry entry;

  ui::View body(const ui::Environment& environment) const;
};

// The entry view of the multiline widget: the rows on the home screen, nothing for any other family.
struct PelloryWidgetEntryViewWithMultiline {
  SharedEntry entry;

  ui::View body(const ui::Environment& environment) const;
};

// A widget as the extension declares it to the platform: what the gallery lists, where its
// timelines come from, and the view it draws for an entry.
struct PhoneWidget {
  widgetkit::StaticConfiguration configuration;
  Provider provider;
  std::function<ui::View(SimpleEntry)> content;
};

// The plain widget, kind "PelloryWidget".
struct HomeScreenWidget {
  std::string kind = kHomeScreenWidgetKind;

  PhoneWidget body(const ui::PlatformVersion& platformVersion) const;
};

// The multiline widget, kind "PelloryWidget-multiline".
struct HomeScreenWidgetMultiline {
  std::string kind = kHomeScreenWidgetMultilineKind;

  PhoneWidget body(const ui::PlatformVersion& platformVersion) const;
};

// The extension's entry: the multiline widget, then the plain widget.
struct WidgetBundle_widget {
  std::vector<PhoneWidget> body(const ui::PlatformVersion& platformVersion) const;

  // The bundle's widget of that kind; nothing when it has none.
  std::optional<PhoneWidget> widget(std::string_view kind, const ui::PlatformVersion& platformVersion) const;
};

}  // namespace pellory::phonewidget
