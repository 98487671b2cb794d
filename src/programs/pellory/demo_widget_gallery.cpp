#include "programs/pellory/demo_widget_gallery.h"

#include <cmath>

#include "phonewidget/extension_process.h"
#include "phonewidget/persistence_service.h"
#include "phonewidget/toggle_action_text.h"
#include "phonewidget/update_intents.h"
#include "phonewidget/widget_bundle.h"
#include "phonewidget/widget_day.h"
#include "platform/drawing/pango_text_measurer.h"
#include "programs/pellory-widget-host/phone_widget_rendering.h"

namespace pellory::cli {
namespace {

// The host shares the clock of the extension running in this process.
const calendar::DeviceCalendar& extensionCalendar() {
  return phonewidget::extensionProcess().environment().calendar;
}

const WidgetTargetOptions kTappedWidget{phonewidget::kHomeScreenWidgetKind, "systemMedium", false};

// ... and the languages it runs in.
const std::vector<std::string>& extensionLanguages() {
  return phonewidget::extensionProcess().environment().preferredLanguages;
}

}  // namespace

std::string pointText(ui::Point point) {
  return std::to_string(static_cast<int>(std::lround(point.x))) + "," +
         std::to_string(static_cast<int>(std::lround(point.y)));
}

DemoWidgetGallery::DemoWidgetGallery(std::filesystem::path folder, ExtensionRunOptions run,
                                     const CommandOutput& output)
    : folder_(std::move(folder)), run_(std::move(run)), output_(output) {}

void DemoWidgetGallery::startExtension() {
  if (started_) return;
  startExtensionProcess(run_, output_);
  started_ = true;
  std::error_code error;
  std::filesystem::create_directories(folder_ / "widgets", error);
  if (error) throw CommandError("cannot make " + (folder_ / "widgets").string() + ": " + error.message());
}

std::vector<WidgetPicture> DemoWidgetGallery::drawAll(const std::string& stage, const std::string& caption) {
  startExtension();
  drawing::PangoTextMeasurer measurer;
  const storage::Device phone = run_.dataDir.device(base::DeviceKind::Phone);
  std::vector<WidgetPicture> drawn;
  // The platform version of the phone's settings decides nothing here: kinds and families are the same.
  for (const phonewidget::PhoneWidget& widget : phonewidget::WidgetBundle_widget{}.body({17, 0})) {
    for (const base::WidgetFamily family : widget.configuration.supportedFamilies) {
      for (const std::string appearance : {"light", "dark"}) {
        const WidgetTargetOptions target{widget.configuration.kind,
                                         std::string(base::widgetFamilyName(family)), false};
        const std::string file =
            "widgets/" + stage + "-" + target.kind + "-" + target.family + "-" + appearance + ".png";
        const LaidOutWidget laidOut =
            layOutPhoneWidget(extensionInThisProcess(phone), phone, extensionCalendar(), extensionLanguages(),
                              target, {.appearance = appearance}, measurer);
        writeWidgetImage(laidOut, (folder_ / file).string());
        drawn.push_back({target.kind,
                         target.family,
                         appearance,
                         {file, caption + " · " + appearance, laidOut.record.canvas.width, ""}});
      }
    }
  }
  return drawn;
}

WidgetTap DemoWidgetGallery::tapFirstOpenGoal() {
  startExtension();
  drawing::PangoTextMeasurer measurer;
  const storage::Device phone = run_.dataDir.device(base::DeviceKind::Phone);
  const LaidOutWidget widget = layOutPhoneWidget(extensionInThisProcess(phone), phone, extensionCalendar(),
                                                 extensionLanguages(), kTappedWidget, {}, measurer);
  const phonewidget::WidgetDay day =
      phonewidget::widgetDay(phonewidget::PersistenceService::shared().loadWidgetSharable(),
                             phonewidget::extensionProcess().environment().calendar);
  for (const auto& item : phonewidget::displayItems(day, 1, 3)) {
    if (!item.isGoal() || day.isCompletedToday(item)) continue;
    const std::optional<ui::Point> point = tapTargetCentre(
        widget, phonewidget::toggleActionText(phonewidget::UpdateGoalIntent::kTypeName, item.id()));
    if (!point) continue;
    const std::optional<std::string> ran = tapPhoneWidget(widget, *point);
    if (!ran) throw CommandError("the tap at " + pointText(*point) + " found nothing to run");
    return {*ran, *point, item.title()};
  }
  throw CommandError("the medium widget shows no open goal to tap");
}

}  // namespace pellory::cli
