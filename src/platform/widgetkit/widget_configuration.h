#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/base/result.h"
#include "platform/base/widget_family.h"

namespace pellory::widgetkit {

// A widget without user-configurable options, as an extension declares it: its kind, the string-table
// keys of its gallery name and description, the families it offers in order, and whether the system's
// content margins are turned off. The content it draws is the view side's business.
struct StaticConfiguration {
  std::string kind;
  std::string displayNameKey;
  std::string descriptionKey;
  std::vector<base::WidgetFamily> supportedFamilies;
  bool contentMarginsDisabled = false;

  bool supports(base::WidgetFamily family) const;
  bool operator==(const StaticConfiguration&) const = default;
};

// The family of that name when the widget offers it. Fails otherwise, naming what it offers:
// `PelloryWidget does not offer the family "accessoryCorner" (it offers systemSmall, …)`.
base::Result<base::WidgetFamily> offeredFamily(const StaticConfiguration& widget,
                                               std::string_view familyName);

// The widgets an extension offers, in the order it lists them.
struct WidgetBundleDescription {
  std::vector<StaticConfiguration> widgets;

  // The widget of that kind; nothing when the bundle has none.
  std::optional<StaticConfiguration> widget(std::string_view kind) const;
  bool operator==(const WidgetBundleDescription&) const = default;
};

}  // namespace pellory::widgetkit
