#include "phonewidget/update_intents.h"

#include <algorithm>
#include <functional>
#include <ostream>

#include "phonewidget/extension_process.h"
#include "phonewidget/persistence_service.h"
#include "platform/widgetkit/widget_center.h"

namespace pellory::phonewidget {
namespace {

constexpr runloop::Duration kFirstPause = std::chrono::milliseconds(50);
constexpr runloop::Duration kLongestPause = std::chrono::seconds(2);

// Tries the toggle until it is written, pausing between tries (50 ms, doubling up to 2 s) while the
// failure may pass and the next try can still start within the time budget.
base::Status toggleWithinBudget(const widgetkit::ExtensionEnvironment& environment,
                                const std::function<base::Status()>& toggle) {
  const runloop::MonoTime deadline = environment.clock->now() + kIntentTimeBudget;
  runloop::Duration pause = kFirstPause;
  for (;;) {
    base::Status written = toggle();
    if (written || !written.error().transient || environment.clock->now() + pause > deadline) return written;
    environment.pause(pause);
    pause = std::min(pause * 2, kLongestPause);
  }
}

// The tap comes first, so that it is felt even when the toggle changes nothing.
base::Result<intents::IntentResult> performToggle(
    const intents::TextIntentParameter& parameter,
    const std::function<base::Status(PersistenceService&, const std::string&)>& toggle) {
  const widgetkit::ExtensionEnvironment& environment = extensionProcess().environment();
  environment.soundServices->playAlertSound(intents::kPeekSoundID);
  PersistenceService& service = PersistenceService::shared();
  // The platform never runs an intent whose parameter is unset (runIntent refuses it); called anyway,
  // there is nothing to toggle and the snapshot is left as it is.
  if (parameter.value) {
    if (base::Status written =
            toggleWithinBudget(environment, [&] { return toggle(service, *parameter.value); });
        !written) {
      return base::Error{"the tap was not saved: " + written.error().message};
    }
  }
  // The tap is saved: a reload that cannot be asked for is said, not made the tap's failure.
  if (base::Result<std::uint64_t> reload =
          widgetkit::WidgetCenter(environment.device.widgetCenterFolder()).reloadAllTimelines();
      !reload) {
    *environment.standardError << "widgets not reloaded: " << reload.error().message << std::endl;
  }
  return intents::IntentResult{};
}

}  // namespace

UpdateTaskIntent::UpdateTaskIntent(std::string id) : coreDataObjectID{"coreDataObjectID", std::move(id)} {}

base::Result<intents::IntentResult> UpdateTaskIntent::perform() const {
  return performToggle(coreDataObjectID, [](PersistenceService& service, const std::string& id) {
    return service.toggleTaskInSnapshot(id);
  });
}

UpdateGoalIntent::UpdateGoalIntent(std::string id) : coreDataObjectID{"coreDataObjectID", std::move(id)} {}

base::Result<intents::IntentResult> UpdateGoalIntent::perform() const {
  return performToggle(coreDataObjectID, [](PersistenceService& service, const std::string& id) {
    return service.toggleGoalInSnapshot(id);
  });
}

}  // namespace pellory::phonewidget
