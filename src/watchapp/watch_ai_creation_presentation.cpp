#include "watchapp/watch_ai_creation_presentation.h"

namespace pellory::watchapp {

using Field = WatchAICreationViewModel::Field;
using Phase = WatchAICreationViewModel::Phase;

const char* text(Field field) {
  switch (field) {
    case Field::phase:
      return "phase";
    case Field::userText:
      return "userText";
    case Field::items:
      return "items";
    case Field::exampleAdvice:
      return "exampleAdvice";
    case Field::notification:
      return "notification";
  }
  return "phase";
}

const char* text(Phase phase) {
  switch (phase) {
    case Phase::input:
      return "input";
    case Phase::streaming:
      return "streaming";
    case Phase::generating:
      return "generating";
    case Phase::results:
      return "results";
  }
  return "input";
}

WatchAICreationPresentation::WatchAICreationPresentation(
    std::shared_ptr<WatchAICreationViewModel> model, runloop::TaskQueue& mainQueue,
    std::function<void(const WatchAICreationViewModel::Change&)> changed)
    : model_(std::move(model)), mainQueue_(mainQueue), changed_(std::move(changed)) {
  model_->onChange = [this](const WatchAICreationViewModel::Change& change) { modelChanged(change); };
}

void WatchAICreationPresentation::appeared() {
  // The pulse takes the microphone's state when it is first shown.
  pulseIsOn_ = model_->phase() == Phase::streaming;
  model_->viewAppeared();
}

WatchAICreationPresentation::~WatchAICreationPresentation() {
  model_->viewDisappeared();
  // A request still in flight finishes into the detached model; nobody hears of it any more.
  model_->onChange = nullptr;
}

void WatchAICreationPresentation::modelChanged(const WatchAICreationViewModel::Change& change) {
  if (change.field == Field::phase) pulseIsOn_ = model_->phase() == Phase::streaming;
  if (change.field == Field::notification && model_->notification() && !*bannerTimerSet_) {
    *bannerTimerSet_ = true;
    mainQueue_.postAfter(kBannerDuration, [timerSet = std::weak_ptr<bool>(bannerTimerSet_),
                                           model = std::weak_ptr<WatchAICreationViewModel>(model_)] {
      const auto set = timerSet.lock();
      if (!set) return;  // the screen is gone
      *set = false;
      if (const auto shown = model.lock())
        shown->setNotification(std::nullopt, ui::Animation::defaultAnimation());
    });
  }
  if (changed_) changed_(change);
}

WatchAICreationView WatchAICreationPresentation::view(ui::Binding<bool> isPresented) const {
  return {model_, std::move(isPresented), pulseIsOn_};
}

}  // namespace pellory::watchapp
