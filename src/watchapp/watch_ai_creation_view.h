#pragma once

#include <memory>

#include "platform/ui/binding.h"
#include "platform/ui/view.h"
#include "watchapp/watch_ai_creation_view_model.h"

namespace pellory::watchapp {

// The AI creation screen: the request's compose column (header, text panel with the microphone control,
// Generate button), the thinking block while generating, the result column (proposals and "Add all"),
// and the notification banner over any of them. It renders the model's published state and forwards the
// wearer's taps to it; the microphone control is always a button (a stop control while capture runs,
// whatever the link does), and the banner lets taps through to what it covers. Closing (the "xmark"
// button or "Add all") sets isPresented to false. The environment holds the DeviceCalendar for the
// proposals' date texts. Main thread only.
struct WatchAICreationView {
  std::shared_ptr<WatchAICreationViewModel> viewModel;
  ui::Binding<bool> isPresented;
  bool microphonePulseIsOn = false;  // the microphone's PulseModifier state, kept by the presenter

  ui::View body(const ui::Environment& environment) const;

  // The close button's action: a running capture is stopped and the phone told to stop listening (not
  // awaited), the model starts over and the screen closes.
  static void close(WatchAICreationViewModel& model, const ui::Binding<bool>& isPresented);
  // How the banner and the columns are declared to enter and leave.
  static ui::Transition bannerTransition();
};

}  // namespace pellory::watchapp
