#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/resources/resource_bundle.h"
#include "platform/ui/layout.h"
#include "platform/ui/text_measurer.h"
#include "watchapp/watch_root_view.h"

namespace pellory::watchapp {

// The watch's screen as a host shows it: the app's scene laid out at the 45 mm size (198 × 242 points,
// scale 2, always dark), with taps found by hit testing on the laid-out record and a vertical scroll of
// the shown page. Main thread only.
class WatchScreen {
 public:
  static constexpr ui::Size kSize{198, 242};
  static constexpr double kScale = 2;

  struct Options {
    ui::PlatformVersion platformVersion{11, 0};
    std::string locale = "en";
    std::vector<std::string> preferredLanguages = {"en"};
    std::shared_ptr<const resources::ResourceBundle> resources;  // the app's strings and colours
  };

  WatchScreen(WatchRootView& root, Options options, ui::TextMeasurer& measurer);

  // Which way the screen's language runs: the pages run that way too.
  ui::LayoutDirection layoutDirection() const;

  // The screen as it is now (laid out afresh).
  const ui::LayoutRecord& layout();
  const ui::LayoutRecord& current() const { return record_; }

  // A tap at a point of the screen; false when no control is there (nothing happens then).
  bool tap(ui::Point point);
  // A tap on the middle of the n-th row (from 1) of the shown page, the add button or the alert's
  // "OK". Fails with why when the control is not on screen.
  base::Status tapRow(int row);
  base::Status tapAdd();
  base::Status alertOK();
  // The AI creation screen's controls: a button by its identifier ("mic", "generate", "add all",
  // "close"), the n-th proposal's delete button (from 1), and a text submitted through the platform's
  // text input (the text panel's).
  base::Status tapControl(const std::string& id);
  base::Status tapDeleteItem(int item);
  base::Status submitText(const std::string& text);
  // Scrolls the shown page by dy points (positive: further down the list), held between the top and
  // the end of the list. Returns the new offset.
  double scroll(double dy);

 private:
  ui::Environment environment() const;
  base::Status tapNode(const std::vector<int>& nodes, std::size_t index, const std::string& what);

  WatchRootView& root_;
  Options options_;
  ui::TextMeasurer& measurer_;
  ui::LayoutRecord record_;
};

}  // namespace pellory::watchapp
