#include "watchapp/watch_root_view.h"

#include <cassert>

#include "watchapp/watch_add_button.h"
#include "watchapp/watch_day_pages.h"

namespace pellory::watchapp {

const char* text(ScenePhase phase) {
  switch (phase) {
    case ScenePhase::active:
      return "active";
    case ScenePhase::inactive:
      return "inactive";
    case ScenePhase::background:
      return "background";
  }
  return "active";
}

std::optional<ScenePhase> scenePhase(std::string_view text) {
  for (ScenePhase phase : {ScenePhase::active, ScenePhase::inactive, ScenePhase::background}) {
    if (text == watchapp::text(phase)) return phase;
  }
  return std::nullopt;
}

ui::Transition WatchRootView::layerTransition() {
  return ui::Transition::opacity().combined(ui::Transition::scale(0.2, ui::UnitPoint::bottomTrailing()));
}

WatchRootView::WatchRootView(Environment environment)
    : env_(std::move(environment)),
      shakes_(std::make_shared<WatchRowShakes>(
          *env_.mainQueue,
          [this](std::optional<ui::Animation> animation) { changed("shake", std::move(animation)); })) {
  assert(env_.store && env_.mainQueue && "the root view needs the store and the main queue");
  watchingStore_ = env_.store->changes().subscribe(
      [this](const ui::Animation& animation) { changed("sharable", animation); });
}

WatchRootView::~WatchRootView() {
  // The laid-out views may hold the shakes on; a shake coming to rest then has no root to tell.
  shakes_->stopReporting();
}

void WatchRootView::changed(std::string what, std::optional<ui::Animation> animation) {
  if (onChange) onChange({std::move(what), std::move(animation)});
}

bool WatchRootView::swipe(int direction) {
  const int next = selection_ + (direction > 0 ? 1 : -1);
  if (next < 0 || next > 2) return false;
  selection_ = next;
  changed("selection");
  return true;
}

void WatchRootView::setScrollOffset(double offset) {
  lists_[static_cast<std::size_t>(selection_)]->scrollTo(offset);
  changed("scroll");
}

void WatchRootView::setAIPresented(bool presented) {
  if (presented == aiPresented_) return;
  aiPresented_ = presented;
  if (presented) {
    assert(env_.makeCreationModel && "presenting the creation screen needs its model's maker");
    creation_ = std::make_unique<WatchAICreationPresentation>(
        env_.makeCreationModel(), *env_.mainQueue, [this](const WatchAICreationViewModel::Change& change) {
          changed(std::string("ai.") + text(change.field), change.animation);
        });
    changed("aiPresented", presentationAnimation());
    creation_->appeared();
  } else {
    creation_.reset();  // the screen is removed: its model stops capture and lets go of the phone
    changed("aiPresented", presentationAnimation());
  }
}

void WatchRootView::addButtonTapped() {
  // Checked at every tap: the link's state changes under the app.
  const link::Session* session = env_.defaultSession;
  if (!session || session->activationState() != link::ActivationState::activated || !session->isReachable()) {
    noPhoneAlertPresented_ = true;
    return changed("noPhoneAlertPresented");
  }
  setAIPresented(true);
}

void WatchRootView::setScenePhase(ScenePhase phase) {
  if (phase == scenePhase_) return;
  scenePhase_ = phase;
  if (phase == ScenePhase::active && env_.requestSharable) env_.requestSharable();
}

ui::View WatchRootView::page(ui::View content, int tag) const {
  return ui::NavigationStack(content).environmentObject(lists_[static_cast<std::size_t>(tag)]).tag(tag);
}

ui::View WatchRootView::view() {
  auto calendar = std::make_shared<const calendar::DeviceCalendar>(env_.store->calendar());
  const ui::View pages = ui::TabView(selection_, {page(WatchYesterdayView{}, 0), page(WatchTodayView{}, 1),
                                                  page(WatchTomorrowView{}, 2)})
                             .environmentObject(env_.store)
                             .environmentObject(calendar)
                             .environmentObject(env_.haptics)
                             .environmentObject(shakes_);
  std::vector<ui::View> layers{pages};
  WatchRootView* self = this;  // the actions change the view's own state
  if (!aiPresented_) {
    layers.push_back(ui::EnvironmentReader([self](const ui::Environment& environment) {
      const double inset = environment.platformVersion.major >= 26 ? 12 : 4;
      return ui::View(WatchAddButton{[self] { self->addButtonTapped(); }})
          .frame(ui::FlexibleFrame{.maxWidth = ui::kInfinity,
                                   .maxHeight = ui::kInfinity,
                                   .alignment = ui::Alignment::bottomTrailing()})
          .padding(inset)
          .ignoresSafeArea()
          .transition(layerTransition());
    }));
  } else {
    const ui::Binding<bool> isPresented{[self] { return self->aiPresented_; },
                                        [self](bool presented) { self->setAIPresented(presented); }};
    layers.push_back(
        ui::ZStack({ui::View(ui::Color::black()).ignoresSafeArea(), creation_->view(isPresented)})
            .accessibilityAddTraits(ui::AccessibilityTrait::modal)  // the pages under it are not read
            .environmentObject(calendar)
            .transition(layerTransition()));
  }
  return ui::ZStack(std::move(layers))
      .animation(presentationAnimation(), aiPresented_ ? "true" : "false")
      .alert("iPhone needed", noPhoneAlertPresented_, {{"OK", ui::AlertButton::Role::Cancel, {}}},
             ui::Action("dismiss alert", [self] {
               self->noPhoneAlertPresented_ = false;
               self->changed("noPhoneAlertPresented");
             }));
}

}  // namespace pellory::watchapp
