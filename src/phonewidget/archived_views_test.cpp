// The widgets as the phone's host has them from the extension's process: archived, then laid out.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "phonewidget/testing/view_host.h"
#include "platform/ui/inspect.h"

namespace pellory::phonewidget {
namespace {

using testing::snapshotOfDay;
using testing::ViewHost;

// Every kind in every family it offers, in both appearances and on both sides of interactive widgets
// (16.4 without buttons, 17.0 with), lays out from its archive as from the view itself.
TEST(ArchivedWidgets, LayOutAsTheViewsThemselvesInEveryFamilyAndLook) {
  const daymodel::WidgetSharable snapshot = snapshotOfDay("G1 G2+ T3 T4+ G5", {.completedToBottom = false});
  for (const ui::PlatformVersion version : {ui::PlatformVersion{16, 4}, ui::PlatformVersion{17, 0}}) {
    for (const PhoneWidget& widget : WidgetBundle_widget{}.body(version)) {
      for (const base::WidgetFamily family : widget.configuration.supportedFamilies) {
        for (const ui::ColorScheme scheme : {ui::ColorScheme::Light, ui::ColorScheme::Dark}) {
          ViewHost host;
          host.settings.platformVersion = version;
          host.settings.colorScheme = scheme;
          const std::string kind = widget.configuration.kind;
          EXPECT_EQ(ui::dumpJSON(host.layoutArchived(kind, family, snapshot)),
                    ui::dumpJSON(host.layout(kind, family, snapshot)))
              << kind << " " << base::widgetFamilyName(family) << " " << version.major << "."
              << version.minor;
        }
      }
    }
  }
}

TEST(ArchivedWidgets, ATapOnTheHostsLayoutHandsTheToggleBackToTheExtension) {
  ViewHost host;
  std::vector<std::string> handedBack;
  const ui::LayoutRecord record = host.layoutArchived(
      kHomeScreenWidgetMultilineKind, base::WidgetFamily::systemSmall, snapshotOfDay("T3"),
      [&](const std::string& description) { handedBack.push_back(description); });
  const std::optional<ui::Action> action = widgetkit::actionAt(record, {85, 85});
  ASSERT_TRUE(action);
  (*action)();
  EXPECT_EQ(handedBack, std::vector<std::string>{"UpdateTaskIntent coreDataObjectID=T3"});
}

}  // namespace
}  // namespace pellory::phonewidget
