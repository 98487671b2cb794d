#include "watchwidget/watch_circular_widget_view.h"

#include "platform/widgetkit/device_class.h"
#include "platform/widgetkit/widget_host.h"
#include "watchwidget/watch_count_text.h"

namespace pellory::watchwidget {
namespace {

using namespace pellory::ui;

// The gap of the track is the first and last tenth of the circle's path; after the quarter turn it sits
// centred on 12 o'clock.
constexpr double kTrackStart = 0.1;
constexpr double kTrackEnd = 0.9;
constexpr double kTrackLength = 0.8;

View ring(double progressEnd) {
  StrokeStyle line;  // mitred joins with limit 10 and no dash, as by default
  line.lineWidth = 5.5;
  line.lineCap = LineCap::Round;
  return ZStack({
                    Circle().trim(kTrackStart, kTrackEnd).stroke(Color::white().opacity(0.35), line),
                    Circle().trim(kTrackStart, progressEnd).stroke(Color::white(), line),
                })
      .rotationEffect(Angle::degrees(-90))
      .padding(3);
}

// The checkmark and the count's type are drawn for the circular family's 50 points and shrink with a
// smaller face (the corner's 38), so that the checkmark stays in the gap. The ring keeps its inset and
// width on every face, so the count keeps its 6 points from the edge: that is where the ring ends inside.
double innerScale(const Environment& environment) {
  if (environment.widgetFamily != base::WidgetFamily::accessoryCorner) return 1;
  return widgetkit::watchDisplaySize(base::WidgetFamily::accessoryCorner).width /
         widgetkit::watchDisplaySize(base::WidgetFamily::accessoryCircular).width;
}

View checkmark(bool allDone, double scale) {
  return Image("checkmark")
      .resizable()
      .frame(10 * scale, 8 * scale)
      .font(Font::system(TextStyle::Body, FontDesign::Rounded).weight(FontWeight::Black))
      .offset(0, -16 * scale)
      .foregroundStyle(Color::white().opacity(allDone ? 1 : 0.5));
}

View count(const daymodel::DayProgress& progress, double scale) {
  if (progress.total == 0) {
    return Text("-")
        .font(Font::system(14 * scale, FontWeight::Bold, FontDesign::Rounded))
        .multilineTextAlignment(TextAlignment::Center)
        .foregroundStyle(Color::white());
  }
  return watchCountText(progress)
      .font(Font::system(12 * scale, FontWeight::Bold, FontDesign::Rounded))
      .multilineTextAlignment(TextAlignment::Center)
      .foregroundStyle(Color::white())
      .lineLimit(1)
      .minimumScaleFactor(0.6)
      .padding(Edge::Horizontal, 6);
}

}  // namespace

double WatchCircularWidgetView::progressEnd(int done, int total) {
  // Unlike the phone's gauge, an empty day shows no progress at all rather than a closed ring.
  if (total == 0) return kTrackStart;
  return kTrackStart + kTrackLength * done / total;
}

View WatchCircularWidgetView::body(const Environment& environment) const {
  const double scale = innerScale(environment);
  const daymodel::DayProgress progress =
      daymodel::todayProgress(*sharable, widgetkit::deviceCalendar(environment));
  const bool allDone = progress.total > 0 && progress.done == progress.total;
  return ZStack({
                    AccessoryWidgetBackground(),
                    ring(progressEnd(progress.done, progress.total)),
                    checkmark(allDone, scale),
                    count(progress, scale),
                })
      .accessibilityElement()
      .accessibilityLabel(spokenProgress(progress));
}

}  // namespace pellory::watchwidget
