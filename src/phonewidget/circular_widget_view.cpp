#include "phonewidget/circular_widget_view.h"

#include "palette/widget_background.h"
#include "phonewidget/item_controls.h"
#include "phonewidget/widget_day.h"
#include "platform/resources/string_format.h"
#include "platform/widgetkit/widget_host.h"

namespace pellory::phonewidget {
namespace {

ui::StrokeStyle ringStroke() {
  return {.lineWidth = 5.5, .lineCap = ui::LineCap::Round, .lineJoin = ui::LineJoin::Miter, .miterLimit = 10};
}

ui::View ring(double progressEnd) {
  return ui::ZStack({
                        ui::Circle().trim(0.1, 0.9).stroke(ui::Color::white().opacity(0.35), ringStroke()),
                        ui::Circle().trim(0.1, progressEnd).stroke(ui::Color::white(), ringStroke()),
                    })
      .rotationEffect(ui::Angle::degrees(-90))
      .padding(3);
}

ui::View checkmark(bool allDone) {
  return ui::Image("checkmark")
      .resizable()
      .frame(14, 11)
      .font(ui::Font::system(ui::TextStyle::Body, ui::FontDesign::Rounded).weight(ui::FontWeight::Black))
      .offset(0, -23.5)
      .foregroundStyle(ui::Color::white())
      .opacity(allDone ? 1 : 0.5);
}

ui::View countText(const WidgetDay& day, const ui::Environment& environment) {
  const std::string text =
      day.total == 0
          ? "-"
          : resources::formatString(environment.localized("%lld / %lld"),
                                    {static_cast<long long>(day.done), static_cast<long long>(day.total)});
  return ui::Text(text)
      .font(ui::Font::system(16).bold())
      .multilineTextAlignment(ui::TextAlignment::Center)
      .foregroundStyle(ui::Color::white());
}

}  // namespace

double gaugeProgressEnd(int done, int total) {
  return total == 0 ? 0.9 : 0.1 + 0.8 * static_cast<double>(done) / static_cast<double>(total);
}

ui::View CircularWidgetView::body(const ui::Environment& environment) const {
  const WidgetDay day = widgetDay(*sharable, widgetkit::deviceCalendar(environment));
  const ui::View gauge =
      ui::ZStack({ring(gaugeProgressEnd(day.done, day.total)), checkmark(day.done == day.total),
                  countText(day, environment)})
          .accessibilityElement()
          .accessibilityLabel(day.total == 0 ? ui::LocalizedString{"There are no active goals today"}
                                             : spokenProgress(day));
  return palette::widgetBackground(ui::GeometryReader([gauge](ui::Size) { return gauge; }),
                                   ui::Color::gray());
}

}  // namespace pellory::phonewidget
