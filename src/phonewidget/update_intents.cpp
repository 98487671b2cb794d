#include "phonewidget/update_intents.h"

#include <functional>

#include "phonewidget/extension_process.h"
#include "phonewidget/persistence_service.h"
#include "platform/widgetkit/widget_center.h"

namespace pellory::phonewidget {
namespace {

// The tap comes first, so that it is felt even when the toggle changes nothing.
intents::IntentResult performToggle(
    const intents::TextIntentParameter& parameter,
    const std::function<void(PersistenceService&, const std::string&)>& toggle) {
  const widgetkit::ExtensionEnvironment& environment = extensionProcess().environment();
  environment.soundServices->playAlertSound(intents::kPeekSoundID);
  PersistenceService& service = PersistenceService::shared();
  // The platform never runs an intent whose parameter is unset (runIntent refuses it); called anyway,
  // there is nothing to toggle and the snapshot is left as it is.
  if (parameter.value) toggle(service, *parameter.value);
  // The platform's reload request cannot fail for its caller.
  (void)widgetkit::WidgetCenter(environment.device.widgetCenterFolder()).reloadAllTimelines();
  return {};
}

}  // namespace

UpdateTaskIntent::UpdateTaskIntent(std::string id) : coreDataObjectID{"coreDataObjectID", std::move(id)} {}

intents::IntentResult UpdateTaskIntent::perform() const {
  return performToggle(coreDataObjectID, [](PersistenceService& service, const std::string& id) {
    service.toggleTaskInSnapshot(id);
  });
}

UpdateGoalIntent::UpdateGoalIntent(std::string id) : coreDataObjectID{"coreDataObjectID", std::move(id)} {}

intents::IntentResult UpdateGoalIntent::perform() const {
  return performToggle(coreDataObjectID, [](PersistenceService& service, const std::string& id) {
    service.toggleGoalInSnapshot(id);
  });
}

}  // namespace pellory::phonewidget
