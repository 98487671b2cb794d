#include "platform/widgetkit/widget_host.h"

#include <charconv>
#include <cstdlib>

#include "platform/ui/hit_test.h"
#include "platform/ui/layout.h"

namespace pellory::widgetkit {
namespace {

constexpr ui::PlatformVersion kSystemContentMargins{17, 0};

// What the platform puts behind a widget in the accented mode, which replaces the widget's own
// background with a tinted plate; the accent it draws the content in.
constexpr ui::RGBA kTintedBackdrop{0.12, 0.12, 0.14, 1};
constexpr ui::RGBA kAccent{0.62, 0.78, 1, 1};

WidgetRenderingMode modeFor(WidgetFamily family, WidgetRenderingMode homeScreenMode) {
  return isAccessoryFamily(family) ? WidgetRenderingMode::vibrant : homeScreenMode;
}

// Vibrant content is desaturated (the lock screen then lets the wallpaper through); accented content
// is drawn as a template in the accent, keeping only its transparency.
ui::RGBA reduced(const ui::RGBA& color, WidgetRenderingMode mode) {
  const double luminance = 0.2126 * color.red + 0.7152 * color.green + 0.0722 * color.blue;
  switch (mode) {
    case WidgetRenderingMode::fullColor:
      return color;
    case WidgetRenderingMode::vibrant:
      return {luminance, luminance, luminance, color.alpha};
    case WidgetRenderingMode::accented:
      return {kAccent.red, kAccent.green, kAccent.blue, color.alpha};
  }
  return color;
}

void reduce(ui::Paint& paint, WidgetRenderingMode mode) {
  paint.color = reduced(paint.color, mode);
  for (ui::RGBA& stop : paint.gradientStops) stop = reduced(stop, mode);
}

// The colours of every drawing reduced to what the mode shows.
void reduceColours(std::vector<ui::DrawOp>& operations, WidgetRenderingMode mode) {
  if (mode == WidgetRenderingMode::fullColor) return;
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

std::string languageOf(const char* locale) {
  std::string text = locale;
  text = text.substr(0, text.find_first_of(".@"));
  if (text.empty() || text == "C" || text == "POSIX") return "";
  return text;
}

}  // namespace

Result<ui::PlatformVersion> parsePlatformVersion(std::string_view text) {
  ui::PlatformVersion version{0, 0};
  const char* end = text.data() + text.size();
  std::from_chars_result read = std::from_chars(text.data(), end, version.major);
  if (read.ec == std::errc() && read.ptr != end && *read.ptr == '.') {
    read = std::from_chars(read.ptr + 1, end, version.minor);
    // A patch level ("17.0.1") does not change what a widget may do.
    int patch = 0;
    if (read.ec == std::errc() && read.ptr != end && *read.ptr == '.')
      read = std::from_chars(read.ptr + 1, end, patch);
  }
  if (text.empty() || read.ec != std::errc() || read.ptr != end || version.major < 0 || version.minor < 0) {
    return Error{"\"" + std::string(text) + "\" is not a platform version (such as 17.0)"};
  }
  return version;
}

Result<ui::ColorScheme> parseAppearance(std::string_view text) {
  if (text == "light") return ui::ColorScheme::Light;
  if (text == "dark") return ui::ColorScheme::Dark;
  return Error{"\"" + std::string(text) + "\" is not an appearance (light or dark)"};
}

std::string platformVersionText(const ui::PlatformVersion& version) {
  return std::to_string(version.major) + "." + std::to_string(version.minor);
}

Result<WidgetHostSettings> WidgetHostSettings::fromDevice(const DeviceSettings& device,
                                                          std::vector<std::string> languages) {
  const Result<ui::PlatformVersion> version = parsePlatformVersion(device.platformVersion);
  if (!version) return version.error();
  const Result<ui::ColorScheme> scheme = parseAppearance(device.appearance);
  if (!scheme) return scheme.error();
  const std::optional<WidgetRenderingMode> mode = widgetRenderingModeNamed(device.renderingMode);
  if (!mode) {
    return Error{"\"" + device.renderingMode + "\" is not a rendering mode (fullColor, accented or vibrant)"};
  }
  if (languages.empty()) languages = {"en"};
  return WidgetHostSettings{*version, *mode, *scheme, std::move(languages)};
}

std::vector<std::string> preferredLanguagesFromEnvironment() {
  std::vector<std::string> languages;
  if (const char* list = std::getenv("LANGUAGE")) {
    std::string_view rest(list);
    while (!rest.empty()) {
      const auto colon = rest.find(':');
      const std::string language = languageOf(std::string(rest.substr(0, colon)).c_str());
      if (!language.empty()) languages.push_back(language);
      rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
  }
  if (languages.empty()) {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
      const char* value = std::getenv(name);
      if (value == nullptr || *value == '\0') continue;
      if (std::string language = languageOf(value); !language.empty()) languages.push_back(language);
      break;
    }
  }
  if (languages.empty()) languages.push_back("en");
  return languages;
}

WidgetHost::WidgetHost(DeviceClass deviceClass, WidgetHostSettings settings,
                       std::shared_ptr<const resources::ResourceBundle> resources)
    : deviceClass_(std::move(deviceClass)),
      settings_(std::move(settings)),
      resources_(std::move(resources)) {}

ui::Environment WidgetHost::environment(WidgetFamily family) const {
  ui::Environment environment;
  environment.device = deviceClass_.device;
  environment.widgetFamily = family;
  environment.renderingMode = modeFor(family, settings_.renderingMode);
  environment.colorScheme = settings_.colorScheme;
  environment.platformVersion = settings_.platformVersion;
  environment.preferredLanguages = settings_.preferredLanguages;
  environment.locale = settings_.preferredLanguages.empty() ? "en" : settings_.preferredLanguages.front();
  environment.displayScale = deviceClass_.displayScale;
  environment.resources = resources_;
  return environment;
}

Result<ui::LayoutRecord> WidgetHost::layout(const ui::View& content, const StaticConfiguration& configuration,
                                            WidgetFamily family, ui::TextMeasurer& measurer) const {
  const std::string familyName(widgetFamilyName(family));
  if (!configuration.supports(family)) {
    return Error{"the widget \"" + configuration.kind + "\" does not offer the family " + familyName};
  }
  const std::optional<FamilyPresentation> presentation = deviceClass_.presentation(family);
  if (!presentation) return Error{"a " + deviceClass_.name + " does not show the family " + familyName};

  // Before 17.0 the system keeps no margins; from then on it does unless the widget turns them off.
  const bool margins =
      settings_.platformVersion >= kSystemContentMargins && !configuration.contentMarginsDisabled;
  const ui::View root = margins ? content.padding(presentation->contentMargin) : content;
  ui::LayoutRecord record = ui::layout(root, presentation->size, environment(family), measurer);

  const WidgetRenderingMode mode = modeFor(family, settings_.renderingMode);
  reduceColours(record.operations, mode);
  const ui::Rect bounds{0, 0, presentation->size.width, presentation->size.height};
  std::vector<ui::DrawOp> presented;
  presented.reserve(record.operations.size() + 3);
  presented.push_back(ui::PushLayer{.clip = ui::ShapeGeometry{presentation->mask, bounds}});
  if (mode == WidgetRenderingMode::accented && !isAccessoryFamily(family)) {
    presented.push_back(ui::FillShape{ui::ShapeGeometry{ui::Rectangle().outline(), bounds},
                                      ui::Paint{.color = kTintedBackdrop}});
  }
  for (ui::DrawOp& operation : record.operations) presented.push_back(std::move(operation));
  presented.push_back(ui::PopLayer{});
  record.operations = std::move(presented);
  return record;
}

std::optional<ui::Action> actionAt(const ui::LayoutRecord& widget, ui::Point point) {
  const std::optional<ui::HitTestResult> hit = ui::hitTest(widget, point);
  if (!hit || hit->handler < 0) return std::nullopt;
  return widget.nodes[static_cast<std::size_t>(hit->handler)].action;
}

}  // namespace pellory::widgetkit
