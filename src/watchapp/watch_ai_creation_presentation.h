#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "platform/runloop/task_queue.h"
#include "watchapp/watch_ai_creation_view.h"
#include "watchapp/watch_ai_creation_view_model.h"

namespace pellory::watchapp {

// What the presenter keeps while the AI creation screen is up: the screen's model, the microphone's pulse
// state and the notification banner's timer. When a notification is first shown, the banner's one-shot
// timer is set for 3 s on the main queue and then clears it (default animation); a new text while the
// banner shows does not restart it. Made when the screen is presented; appeared() runs the model's
// viewAppeared once the presenter holds it; destroyed when the screen is removed, which runs
// viewDisappeared first. Main thread only.
class WatchAICreationPresentation {
 public:
  static constexpr runloop::Duration kBannerDuration = std::chrono::seconds(3);

  // `changed` hears every change of the model's published fields.
  WatchAICreationPresentation(std::shared_ptr<WatchAICreationViewModel> model, runloop::TaskQueue& mainQueue,
                              std::function<void(const WatchAICreationViewModel::Change&)> changed);
  ~WatchAICreationPresentation();
  WatchAICreationPresentation(const WatchAICreationPresentation&) = delete;
  WatchAICreationPresentation& operator=(const WatchAICreationPresentation&) = delete;

  void appeared();
  WatchAICreationView view(ui::Binding<bool> isPresented) const;
  WatchAICreationViewModel& model() { return *model_; }

 private:
  void modelChanged(const WatchAICreationViewModel::Change& change);

  std::shared_ptr<WatchAICreationViewModel> model_;
  runloop::TaskQueue& mainQueue_;
  std::function<void(const WatchAICreationViewModel::Change&)> changed_;
  bool pulseIsOn_ = false;
  std::shared_ptr<bool> bannerTimerSet_ = std::make_shared<bool>(false);  // shared with the pending timer
};

// "phase", "userText", "items", "exampleAdvice", "notification".
const char* text(WatchAICreationViewModel::Field field);
// "input", "streaming", "generating", "results".
const char* text(WatchAICreationViewModel::Phase phase);

}  // namespace pellory::watchapp
