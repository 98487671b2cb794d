#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/haptics/haptic_engine.h"
#include "platform/link/session.h"
#include "platform/runloop/task_queue.h"
#include "platform/ui/animation.h"
#include "platform/ui/view.h"
#include "watchapp/watch_ai_creation_presentation.h"
#include "watchapp/watch_data_store.h"
#include "watchapp/watch_row_shakes.h"

namespace pellory::watchapp {

enum class ScenePhase { active, inactive, background };
// "active", "inactive", "background"; and back (nullopt for any other text).
const char* text(ScenePhase phase);
std::optional<ScenePhase> scenePhase(std::string_view text);

// The content of the watch app's scene: yesterday's, today's and tomorrow's pages side by side (today
// first), the add button floating in the bottom-trailing corner, and the AI creation layer over
// everything while it is presented. Owns the view-local state (page, presentation flags, row shakes);
// every change of it is announced through onChange so the host lays the screen out again. Main thread
// only.
class WatchRootView {
 public:
  struct Environment {
    std::shared_ptr<WatchDataStore> store;           // WatchDataStore.shared; the pages read it
    runloop::TaskQueue* mainQueue = nullptr;         // the rows' shakes are timed here
    const link::Session* defaultSession = nullptr;   // asked for activation and reachability at each add tap
    std::function<void()> requestSharable;           // WatchSession.shared's requestSharable
    std::shared_ptr<haptics::HapticEngine> haptics;  // the watch's haptic engine
    // A new model for each presentation of the AI creation screen.
    std::function<std::shared_ptr<WatchAICreationViewModel>()> makeCreationModel;
  };

  // Told after every change of the view's own state, with the animation it was made in, if any, and
  // after every change of the store's snapshot.
  struct Change {
    // "selection", "aiPresented", "noPhoneAlertPresented", "shake", "scroll", "sharable", and the creation
    // screen's model: "ai.phase", "ai.userText", "ai.items", "ai.exampleAdvice", "ai.notification".
    std::string what;
    std::optional<ui::Animation> animation;
  };
  std::function<void(const Change&)> onChange;

  static ui::Animation presentationAnimation() { return ui::Animation::spring(0.45, 0.78, 0); }
  static ui::Transition layerTransition();

  explicit WatchRootView(Environment environment);
  ~WatchRootView();
  WatchRootView(const WatchRootView&) = delete;
  WatchRootView& operator=(const WatchRootView&) = delete;

  // The whole screen as it is now; its actions change this view, which must outlive the tree.
  ui::View view();

  int selection() const { return selection_; }
  bool aiPresented() const { return aiPresented_; }
  // The creation screen's model while it is presented, else null.
  WatchAICreationViewModel* creationModel() { return creation_ ? &creation_->model() : nullptr; }
  bool noPhoneAlertPresented() const { return noPhoneAlertPresented_; }
  ScenePhase phase() const { return scenePhase_; }

  // What the page container does on a swipe: the neighbouring page's tag goes into selection (a swipe
  // past the first or last page changes nothing). Returns whether the page changed.
  bool swipe(int direction);  // +1 towards tomorrow, −1 towards yesterday
  // The add button's action: the AI creation layer when the link is activated and the phone is
  // reachable, else the "iPhone needed" alert.
  void addButtonTapped();
  // How far the shown page is scrolled down, in points; each page keeps its own.
  double scrollOffset() const { return lists_[static_cast<std::size_t>(selection_)]->offset(); }
  void setScrollOffset(double offset);
  // The scene's phase changed; a change to active asks the phone for a fresh snapshot.
  void setScenePhase(ScenePhase phase);

 private:
  void changed(std::string what, std::optional<ui::Animation> animation = std::nullopt);
  void setAIPresented(bool presented);
  ui::View page(ui::View content, int tag) const;

  Environment env_;
  int selection_ = 1;
  bool aiPresented_ = false;
  bool noPhoneAlertPresented_ = false;
  ScenePhase scenePhase_ = ScenePhase::active;
  // Each page's list: how far it is scrolled and what it measured of its rows.
  std::array<std::shared_ptr<ui::ListState>, 3> lists_{std::make_shared<ui::ListState>(),
                                                       std::make_shared<ui::ListState>(),
                                                       std::make_shared<ui::ListState>()};
  std::shared_ptr<WatchRowShakes> shakes_;
  std::unique_ptr<WatchAICreationPresentation> creation_;
  runloop::Subscription watchingStore_;
};

}  // namespace pellory::watchapp
