#include "phonewidget/toggle_action_text.h"

#include "phonewidget/update_intents.h"
#include "platform/intents/intent_runner.h"

namespace pellory::phonewidget {
namespace {

constexpr std::string_view kObjectID = " coreDataObjectID=";

}  // namespace

std::string toggleActionText(std::string_view intentTypeName, std::string_view objectID) {
  return std::string(intentTypeName) + std::string(kObjectID) + std::string(objectID);
}

base::Result<intents::IntentResult> runToggleActionText(std::string_view text) {
  const std::size_t split = text.find(kObjectID);
  const std::string_view intent = text.substr(0, split);
  const std::string id(split == std::string_view::npos ? "" : text.substr(split + kObjectID.size()));
  if (!id.empty() && intent == UpdateTaskIntent::kTypeName) return intents::runIntent(UpdateTaskIntent(id));
  if (!id.empty() && intent == UpdateGoalIntent::kTypeName) return intents::runIntent(UpdateGoalIntent(id));
  return base::Error{"the widget has no action \"" + std::string(text) + "\""};
}

}  // namespace pellory::phonewidget
