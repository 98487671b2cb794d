#include "cli/demo_widget_gallery.h"

#include <cmath>
#include <fstream>

#include "cli/phone_widget_rendering.h"
#include "phonewidget/extension_process.h"
#include "phonewidget/persistence_service.h"
#include "phonewidget/update_intents.h"
#include "phonewidget/widget_bundle.h"
#include "phonewidget/widget_day.h"
#include "platform/drawing/pango_text_measurer.h"

namespace pellory::cli {
namespace {

std::string escapedHTML(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string pointText(ui::Point point) {
  return std::to_string(static_cast<int>(std::lround(point.x))) + "," +
         std::to_string(static_cast<int>(std::lround(point.y)));
}

// The host shares the clock of the extension running in this process.
const calendar::DeviceCalendar& extensionCalendar() {
  return phonewidget::extensionProcess().environment().calendar;
}

const WidgetTargetOptions kTappedWidget{phonewidget::kHomeScreenWidgetKind, "systemMedium", false};

}  // namespace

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

std::size_t DemoWidgetGallery::drawAll(const std::string& stage) {
  startExtension();
  drawing::PangoTextMeasurer measurer;
  const storage::Device phone = run_.dataDir.device(base::DeviceKind::Phone);
  std::size_t drawn = 0;
  // The platform version of the phone's settings decides nothing here: kinds and families are the same.
  for (const phonewidget::PhoneWidget& widget : phonewidget::WidgetBundle_widget{}.body({17, 0})) {
    for (const base::WidgetFamily family : widget.configuration.supportedFamilies) {
      for (const std::string appearance : {"light", "dark"}) {
        const WidgetTargetOptions target{widget.configuration.kind,
                                         std::string(base::widgetFamilyName(family)), false};
        const std::string file =
            "widgets/" + stage + "-" + target.kind + "-" + target.family + "-" + appearance + ".png";
        const LaidOutWidget laidOut =
            layOutPhoneWidget(extensionInThisProcess(phone), phone, extensionCalendar(), target,
                              {.appearance = appearance}, measurer);
        writeWidgetImage(laidOut, (folder_ / file).string());
        pictures_.push_back({file, target.kind + " · " + target.family + " · " + appearance + " · " + stage,
                             laidOut.record.canvas.width});
        ++drawn;
      }
    }
  }
  return drawn;
}

std::string DemoWidgetGallery::tapFirstOpenGoal() {
  startExtension();
  drawing::PangoTextMeasurer measurer;
  const storage::Device phone = run_.dataDir.device(base::DeviceKind::Phone);
  const LaidOutWidget widget = layOutPhoneWidget(extensionInThisProcess(phone), phone, extensionCalendar(),
                                                 kTappedWidget, {}, measurer);
  const phonewidget::WidgetDay day =
      phonewidget::widgetDay(phonewidget::PersistenceService::shared().loadWidgetSharable(),
                             phonewidget::extensionProcess().environment().calendar);
  for (const auto& item : phonewidget::displayItems(day, 1, 3)) {
    if (!item.isGoal() || day.isCompletedToday(item)) continue;
    const std::optional<ui::Point> point = tapTargetCentre(
        widget, std::string(phonewidget::UpdateGoalIntent::kTypeName) + " coreDataObjectID=" + item.id());
    if (!point) continue;
    const std::optional<std::string> ran = tapPhoneWidget(widget, *point);
    if (!ran) throw CommandError("the tap at " + pointText(*point) + " found nothing to run");
    return *ran + " at " + pointText(*point);
  }
  throw CommandError("the medium widget shows no open goal to tap");
}

void DemoWidgetGallery::addPicture(std::string file, std::string caption, double widthInPoints) {
  pictures_.push_back({std::move(file), std::move(caption), widthInPoints});
}

std::filesystem::path DemoWidgetGallery::writeContactSheet() const {
  const std::filesystem::path sheet = folder_ / "index.html";
  std::ofstream out(sheet);
  out << "<!doctype html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      << "<title>Pellory phone widgets</title>\n<style>\n"
      << "body{font-family:sans-serif;background:#d9dde3;margin:24px}\n"
      << "main{display:flex;flex-wrap:wrap;gap:24px;align-items:flex-start}\n"
      << "figure{margin:0;padding:12px;background:#eef0f3;border-radius:12px}\n"
      << "img{display:block;height:auto}\nfigcaption{font-size:13px;margin-top:8px;color:#333}\n"
      << "</style>\n</head>\n<body>\n<h1>Pellory phone widgets</h1>\n<main>\n";
  for (const Picture& picture : pictures_) {
    // Drawn at three pixels per point; shown at the widget's size in points.
    out << "<figure><img src=\"" << escapedHTML(picture.file) << "\" width=\"" << picture.widthInPoints
        << "\" alt=\"" << escapedHTML(picture.caption) << "\"><figcaption>" << escapedHTML(picture.caption)
        << "</figcaption></figure>\n";
  }
  out << "</main>\n</body>\n</html>\n";
  if (!out) throw CommandError("cannot write " + sheet.string());
  return sheet;
}

}  // namespace pellory::cli
