#include "platform/widgetkit/widget_host.h"

#include <cassert>

#include "platform/ui/hit_test.h"
#include "platform/ui/layout.h"
#include "platform/ui/view_archive.h"

namespace pellory::widgetkit {
namespace {

constexpr ui::PlatformVersion kSystemContentMargins{17, 0};

// What the platform puts behind a widget in the accented mode, which replaces the widget's own
// background with a tinted plate; the accent it draws the content in.
constexpr ui::RGBA kTintedBackdrop{0.12, 0.12, 0.14, 1};
constexpr ui::RGBA kAccent{0.62, 0.78, 1, 1};

base::WidgetRenderingMode modeFor(base::WidgetFamily family, base::WidgetRenderingMode homeScreenMode) {
  return base::isAccessoryFamily(family) ? base::WidgetRenderingMode::vibrant : homeScreenMode;
}

// Vibrant content is desaturated (the lock screen then lets the wallpaper through); accented content
// is drawn as a template in the accent, keeping only its transparency.
ui::RGBA reduced(const ui::RGBA& color, base::WidgetRenderingMode mode) {
  const double luminance = 0.2126 * color.red + 0.7152 * color.green + 0.0722 * color.blue;
  switch (mode) {
    case base::WidgetRenderingMode::fullColor:
      return color;
    case base::WidgetRenderingMode::vibrant:
      return {luminance, luminance, luminance, color.alpha};
    case base::WidgetRenderingMode::accented:
      return {kAccent.red, kAccent.green, kAccent.blue, color.alpha};
  }
  return color;
}

void reduce(ui::Paint& paint, base::WidgetRenderingMode mode) {
  paint.color = reduced(paint.color, mode);
  for (ui::RGBA& stop : paint.gradientStops) stop = reduced(stop, mode);
}

// The colours of every drawing reduced to what the mode shows.
void reduceColours(std::vector<ui::DrawOp>& operations, base::WidgetRenderingMode mode) {
  if (mode == base::WidgetRenderingMode::fullColor) return;
  for (ui::DrawOp& operation : operations) {
    std::visit(
        [mode](auto& op) {
          using Op = std::decay_t<decltype(op)>;
          if constexpr (std::is_same_v<Op, ui::FillShape> || std::is_same_v<Op, ui::StrokeShape> ||
                        std::is_same_v<Op, ui::DrawSymbol>) {
            reduce(op.paint, mode);
          } else if constexpr (std::is_same_v<Op, ui::DrawText>) {
            reduce(op.paint, mode);
            op.strikethroughColor = reduced(op.strikethroughColor, mode);
          } else if constexpr (std::is_same_v<Op, ui::DrawSpinner>) {
            op.color = reduced(op.color, mode);
          }
        },
        operation);
  }
}

}  // namespace

WidgetHost::WidgetHost(DeviceClass deviceClass, WidgetHostSettings settings,
                       std::shared_ptr<const resources::ResourceBundle> resources,
                       std::shared_ptr<const calendar::DeviceCalendar> calendar)
    : deviceClass_(std::move(deviceClass)),
      settings_(std::move(settings)),
      resources_(std::move(resources)),
      calendar_(std::move(calendar)) {}

ui::Environment WidgetHost::environment(base::WidgetFamily family) const {
  ui::Environment environment;
  environment.device = deviceClass_.device;
  environment.widgetFamily = family;
  environment.renderingMode = modeFor(family, settings_.renderingMode);
  environment.colorScheme = settings_.colorScheme;
  environment.platformVersion = settings_.platformVersion;
  environment.preferredLanguages = settings_.preferredLanguages;
  environment.layoutDirection = ui::layoutDirectionFor(settings_.preferredLanguages);
  environment.locale = settings_.preferredLanguages.empty() ? "en" : settings_.preferredLanguages.front();
  environment.displayScale = deviceClass_.displayScale;
  environment.resources = resources_;
  environment.setObject(calendar_);
  return environment;
}

base::Result<ui::LayoutRecord> WidgetHost::layout(const ui::View& content,
                                                  const StaticConfiguration& configuration,
                                                  base::WidgetFamily family,
                                                  ui::TextMeasurer& measurer) const {
  const std::string familyName(base::widgetFamilyName(family));
  if (!configuration.supports(family)) {
    return base::Error{"the widget \"" + configuration.kind + "\" does not offer the family " + familyName};
  }
  const std::optional<FamilyPresentation> presentation = deviceClass_.presentation(family);
  if (!presentation) return base::Error{"a " + deviceClass_.name + " does not show the family " + familyName};

  // Before 17.0 the system keeps no margins; from then on it does unless the widget turns them off.
  const bool margins =
      settings_.platformVersion >= kSystemContentMargins && !configuration.contentMarginsDisabled;
  const ui::View root = margins ? content.padding(presentation->contentMargin) : content;
  ui::LayoutRecord record = ui::layout(root, presentation->size, environment(family), measurer);

  const base::WidgetRenderingMode mode = modeFor(family, settings_.renderingMode);
  reduceColours(record.operations, mode);
  const ui::Rect bounds{0, 0, presentation->size.width, presentation->size.height};
  std::vector<ui::DrawOp> presented;
  presented.reserve(record.operations.size() + 3);
  presented.push_back(ui::PushLayer{.clip = ui::ShapeGeometry{presentation->mask, bounds}});
  if (mode == base::WidgetRenderingMode::accented && !base::isAccessoryFamily(family)) {
    presented.push_back(ui::FillShape{ui::ShapeGeometry{ui::Rectangle().outline(), bounds},
                                      ui::Paint{.color = kTintedBackdrop}});
  }
  for (ui::DrawOp& operation : record.operations) presented.push_back(std::move(operation));
  presented.push_back(ui::PopLayer{});
  record.operations = std::move(presented);
  return record;
}

base::Result<std::string> WidgetHost::archive(const ui::View& content, base::WidgetFamily family) const {
  const std::optional<FamilyPresentation> presentation = deviceClass_.presentation(family);
  if (!presentation) {
    return base::Error{"a " + deviceClass_.name + " does not show the family " +
                       std::string(base::widgetFamilyName(family))};
  }
  return ui::archiveView(content, environment(family), presentation->size);
}

base::Result<ui::LayoutRecord> WidgetHost::layoutArchived(
    std::string_view archive, const StaticConfiguration& configuration, base::WidgetFamily family,
    ui::TextMeasurer& measurer, std::function<void(const std::string&)> runAction) const {
  base::Result<ui::View> content = ui::unarchiveView(archive, std::move(runAction));
  if (!content) return content.error();
  return layout(*content, configuration, family, measurer);
}

const calendar::DeviceCalendar& deviceCalendar(const ui::Environment& environment) {
  const std::shared_ptr<const calendar::DeviceCalendar> calendar =
      environment.object<const calendar::DeviceCalendar>();
  assert(calendar && "widget views are laid out by a WidgetHost, which gives them the device's calendar");
  if (calendar) return *calendar;
  static const calendar::DeviceCalendar system = calendar::DeviceCalendar::current();
  return system;
}

std::optional<ui::Action> actionAt(const ui::LayoutRecord& widget, ui::Point point) {
  const std::optional<ui::HitTestResult> hit = ui::hitTest(widget, point);
  if (!hit || hit->handler < 0) return std::nullopt;
  return widget.nodes[static_cast<std::size_t>(hit->handler)].action;
}

}  // namespace pellory::widgetkit
