#include "phonewidget/widget_bundle.h"

#include <cassert>

#include "phonewidget/circular_widget_view.h"
#include "phonewidget/interactive_widget_view.h"
#include "phonewidget/interactive_widget_view_multiline.h"
#include "phonewidget/rectangleidget_view.h"
#include "platform/widgetkit/widget_host.h"

namespace pellory::phonewidget {
namespace {

bool isHomeScreen(std::optional<base::WidgetFamily> family) {
  return family == base::WidgetFamily::systemSmall || family == base::WidgetFamily::systemMedium ||
         family == base::WidgetFamily::systemLarge;
}

// The configuration the extension declares for the kind on this platform version: families, gallery
// texts and content margins.
widgetkit::StaticConfiguration declaredConfiguration(const std::string& kind,
                                                     const ui::PlatformVersion& version) {
  const std::optional<widgetkit::StaticConfiguration> configuration =
      phoneWidgetBundle(widgetkit::platformVersionText(version)).widget(kind);
  assert(configuration && "every phone widget kind is declared");
  return *configuration;
}

// The entry's snapshot, owned by the entry: the views never copy it.
SharedWidgetSharable shared(const SharedEntry& entry) {
  return SharedWidgetSharable(entry, &entry->widgetSharable);
}

}  // namespace

ui::View PelloryWidgetEntryView::body(const ui::Environment& environment) const {
  const auto family = environment.widgetFamily;
  if (isHomeScreen(family)) return InteractiveWidgetView{shared(entry)};
  if (family == base::WidgetFamily::accessoryCircular) return CircularWidgetView{shared(entry)};
  if (family == base::WidgetFamily::accessoryRectangular) return RectangleidgetView{shared(entry)};
  return ui::EmptyView();
}

ui::View PelloryWidgetEntryViewWithMultiline::body(const ui::Environment& environment) const {
  if (isHomeScreen(environment.widgetFamily)) return InteractiveWidgetViewMultiline{shared(entry)};
  return ui::EmptyView();
}

PhoneWidget HomeScreenWidget::body(const ui::PlatformVersion& platformVersion) const {
  return {declaredConfiguration(kind, platformVersion), Provider{}, [](SimpleEntry entry) {
            return ui::View(PelloryWidgetEntryView{std::make_shared<const SimpleEntry>(std::move(entry))});
          }};
}

PhoneWidget HomeScreenWidgetMultiline::body(const ui::PlatformVersion& platformVersion) const {
  return {declaredConfiguration(kind, platformVersion), Provider{}, [](SimpleEntry entry) {
            return ui::View(
                PelloryWidgetEntryViewWithMultiline{std::make_shared<const SimpleEntry>(std::move(entry))});
          }};
}

std::vector<PhoneWidget> WidgetBundle_widget::body(const ui::PlatformVersion& platformVersion) const {
  return {HomeScreenWidgetMultiline{}.body(platformVersion), HomeScreenWidget{}.body(platformVersion)};
}

std::optional<PhoneWidget> WidgetBundle_widget::widget(std::string_view kind,
                                                       const ui::PlatformVersion& platformVersion) const {
  for (PhoneWidget& widget : body(platformVersion)) {
    if (widget.configuration.kind == kind) return std::move(widget);
  }
  return std::nullopt;
}

}  // namespace pellory::phonewidget
