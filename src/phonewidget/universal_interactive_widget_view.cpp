#include "phonewidget/universal_interactive_widget_view.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "palette/widget_background.h"
#include "phonewidget/header_date_texts.h"
#include "phonewidget/item_controls.h"
#include "phonewidget/widget_day.h"
#include "platform/resources/string_format.h"
#include "platform/widgetkit/widget_host.h"

namespace pellory::phonewidget {
namespace {

ui::Font headerFont() {
  // The rounded design maps to the project's one text face (Inter) in the renderer.
  return ui::Font::system(18, ui::FontWeight::Medium, ui::FontDesign::Rounded);
}

std::string lowercased(const std::string& text) {
  std::string out;
  icu::UnicodeString::fromUTF8(text).toLower(icu::Locale::getRoot()).toUTF8String(out);
  return out;
}

ui::View countingText(std::string text) {
  return ui::Text(std::move(text)).font(headerFont()).contentTransition(ui::ContentTransition::numericText());
}

ui::View leftDateText(const HeaderDateTexts& dates, std::optional<base::WidgetFamily> family) {
  if (family == base::WidgetFamily::systemSmall)
    return countingText(dates.dayOfMonth + " " + shortMonthName(dates.monthName));
  if (family == base::WidgetFamily::systemMedium || family == base::WidgetFamily::systemLarge)
    return countingText(dates.dayOfMonth + " " + dates.monthName);
  return ui::EmptyView();
}

std::string progressText(const WidgetDay& day, const ui::Environment& environment) {
  if (day.total == 0) return "0";
  return resources::formatString("%lld " + environment.localized("out of") + " %lld",
                                 {static_cast<long long>(day.done), static_cast<long long>(day.total)});
}

ui::View header(const WidgetDay& day, const ui::Environment& environment,
                const calendar::DeviceCalendar& calendar) {
  const HeaderDateTexts dates =
      headerDateTexts(day.now, calendar.settings().timeZone, environment.preferredLanguages);
  const bool small = environment.widgetFamily == base::WidgetFamily::systemSmall;
  const ui::Font caption = ui::Font::caption();
  // Read as one heading: the whole date, then the day's progress in words.
  const std::string date = spokenDate(day.now, calendar.settings().timeZone, environment.preferredLanguages);
  return ui::HStack(
             {ui::VStack({
                 ui::HStack({leftDateText(dates, environment.widgetFamily), ui::Spacer(),
                             countingText(progressText(day, environment))}),
                 ui::HStack({ui::Text(dates.weekdayName).font(caption).foregroundStyle(ui::Color::gray()),
                             ui::Spacer(),
                             ui::Text(lowercased(environment.localized(small ? "Today" : "Completed today")))
                                 .font(caption)
                                 .foregroundStyle(ui::Color::gray())
                                 .multilineTextAlignment(ui::TextAlignment::Trailing)},
                            {.alignment = ui::VerticalAlignment::Top}),
             })},
             {.alignment = ui::VerticalAlignment::Top})
      .accessibilityElement()
      .accessibilityLabel(date)
      .accessibilityValue(spokenProgress(day))
      .accessibilityAddTraits(ui::AccessibilityTrait::header)
      .padding(ui::EdgeInsets{.top = 8, .leading = 12, .bottom = 8, .trailing = 12});
}

ui::View noActiveGoals() {
  return ui::ZStack({
      ui::Rectangle().fill(ui::Color::gray().opacity(0.35)),
      ui::LocalizedText("There are no active goals today")
          .multilineTextAlignment(ui::TextAlignment::Center)
          .padding(ui::Edge::Horizontal, 6)
          .foregroundStyle(ui::Color::white())
          .font(headerFont()),
  });
}

}  // namespace

ui::View UniversalInteractiveWidgetView::body(const ui::Environment& environment) const {
  const calendar::DeviceCalendar& calendar = widgetkit::deviceCalendar(environment);
  const WidgetDay day = widgetDay(*sharable, calendar);
  ui::View content;
  if (day.visible() == 0) {
    content = noActiveGoals();
  } else if (environment.widgetFamily == base::WidgetFamily::systemSmall) {
    content = systemSmallView();
  } else if (environment.widgetFamily == base::WidgetFamily::systemMedium) {
    content = systemMediumView();
  } else if (environment.widgetFamily == base::WidgetFamily::systemLarge) {
    content = systemLargeView();
  }
  const ui::Color background = environment.renderingMode == base::WidgetRenderingMode::fullColor
                                   ? ui::Color::named("WidgetBackground")
                                   : ui::Color::clear();
  const ui::View stack = ui::VStack({header(day, environment, calendar), content}, {.spacing = 0})
                             .background(ui::View(background).ignoresSafeArea());
  return palette::widgetBackground(stack, ui::Color::clear());
}

}  // namespace pellory::phonewidget
