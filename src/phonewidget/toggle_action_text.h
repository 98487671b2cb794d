#pragma once

#include <string>
#include <string_view>

#include "platform/base/result.h"
#include "platform/intents/app_intent.h"

namespace pellory::phonewidget {

// What a toggle button's action says it runs, as the archived view carries it to the host and the host
// hands it back after a tap: the intent's type name and the item's objectIDString,
// "UpdateGoalIntent coreDataObjectID=G1".
std::string toggleActionText(std::string_view intentTypeName, std::string_view objectID);

// Runs the toggle intent a text of toggleActionText names, as the platform runs a button's intent. Fails
// naming the text when it names no toggle intent or no item, or as the intent fails.
base::Result<intents::IntentResult> runToggleActionText(std::string_view text);

}  // namespace pellory::phonewidget
