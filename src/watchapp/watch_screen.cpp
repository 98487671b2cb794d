#include "watchapp/watch_screen.h"

#include <algorithm>

#include "platform/ui/hit_test.h"
#include "platform/ui/inspect.h"

namespace pellory::watchapp {

namespace {

// The watch's status bar: content starts below the clock.
constexpr ui::EdgeInsets kSafeArea{35, 0, 0, 0};

std::vector<int> nodesWhere(const ui::LayoutRecord& record,
                            const std::function<bool(const ui::LayoutNode&)>& test) {
  std::vector<int> found;
  for (std::size_t i = 0; i < record.nodes.size(); ++i) {
    if (test(record.nodes[i])) found.push_back(static_cast<int>(i));
  }
  return found;
}

bool isRow(const ui::LayoutNode& node) {
  const std::string& what = node.action.description;
  return node.role == "Button" &&
         (what.starts_with("toggleGoal ") || what.starts_with("toggleTask ") || what.starts_with("refuse "));
}

ui::Point middle(const ui::LayoutNode& node) {
  return node.transform.apply({node.frame.midX(), node.frame.y + node.frame.height / 2});
}

}  // namespace

WatchScreen::WatchScreen(WatchRootView& root, Options options, ui::TextMeasurer& measurer)
    : root_(root), options_(std::move(options)), measurer_(measurer) {}

ui::Environment WatchScreen::environment() const {
  ui::Environment environment;
  environment.device = base::DeviceKind::Watch;
  environment.colorScheme = ui::ColorScheme::Dark;
  environment.platformVersion = options_.platformVersion;
  environment.locale = options_.locale;
  environment.preferredLanguages = options_.preferredLanguages;
  // As the phone's widgets: the first language decides; under Arabic or Hebrew every stack, padding and
  // alignment is mirrored.
  environment.layoutDirection = layoutDirection();
  environment.displayScale = kScale;
  environment.resources = options_.resources;
  return environment;
}

ui::LayoutDirection WatchScreen::layoutDirection() const {
  return ui::layoutDirectionFor(options_.preferredLanguages);
}

const ui::LayoutRecord& WatchScreen::layout() {
  record_ = ui::layout(root_.view(), kSize, environment(), measurer_, {.safeArea = kSafeArea});
  return record_;
}

bool WatchScreen::tap(ui::Point point) {
  layout();
  return ui::tap(record_, point);
}

base::Status WatchScreen::tapNode(const std::vector<int>& nodes, std::size_t index, const std::string& what) {
  if (index >= nodes.size()) return base::Error{what + " is not on screen"};
  const ui::Point point = middle(record_.nodes[nodes[index]]);
  if (point.x < 0 || point.y < 0 || point.x > kSize.width || point.y > kSize.height) {
    return base::Error{what + " is scrolled off screen"};
  }
  if (!ui::tap(record_, point)) return base::Error{what + " is covered"};
  return base::Status::success();
}

base::Status WatchScreen::tapRow(int row) {
  layout();
  if (row < 1) return base::Error{"rows are counted from 1"};
  const std::string what = "row " + std::to_string(row);
  auto index = static_cast<std::size_t>(row - 1);
  // The shown list made nodes only for the rows in its window; the rows before it are counted in.
  if (!record_.lists.empty()) {
    const ui::LaidOutList& list = record_.lists.front();
    if (index < list.firstRowMade || index >= list.firstRowMade + list.rowsMade) {
      return base::Error{what + (index < list.rowCount ? " is scrolled off screen" : " is not on screen")};
    }
    index -= list.firstRowMade;
  }
  return tapNode(nodesWhere(record_, isRow), index, what);
}

base::Status WatchScreen::tapAdd() {
  layout();
  return tapNode(ui::findById(record_, "WatchAddButton"), 0, "the add button");
}

base::Status WatchScreen::alertOK() {
  layout();
  const auto buttons =
      nodesWhere(record_, [](const ui::LayoutNode& node) { return node.action.description == "alert OK"; });
  return tapNode(buttons, 0, "the alert's OK");
}

base::Status WatchScreen::tapControl(const std::string& id) {
  layout();
  return tapNode(ui::findById(record_, id), 0, "the " + id + " button");
}

base::Status WatchScreen::tapDeleteItem(int item) {
  layout();
  if (item < 1) return base::Error{"proposals are counted from 1"};
  const auto buttons = nodesWhere(
      record_, [](const ui::LayoutNode& node) { return node.action.description.starts_with("deleteItem "); });
  return tapNode(buttons, static_cast<std::size_t>(item - 1), "proposal " + std::to_string(item));
}

base::Status WatchScreen::submitText(const std::string& text) {
  layout();
  for (int node : ui::findById(record_, "text panel")) {
    if (record_.nodes[node].role != "TextFieldLink") continue;
    if (ui::submitText(record_, middle(record_.nodes[node]), text)) return base::Status::success();
    return base::Error{"the text panel is covered"};
  }
  return base::Error{"no text input is on screen"};
}

double WatchScreen::scroll(double dy) {
  root_.setScrollOffset(root_.scrollOffset() + dy);
  layout();  // the list holds the offset between the top and the end of its content
  return root_.scrollOffset();
}

}  // namespace pellory::watchapp
