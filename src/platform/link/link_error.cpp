#include "platform/link/link_error.h"

namespace pellory::link {

std::string codeName(ErrorCode code) {
  switch (code) {
    case ErrorCode::genericError:
      return "genericError";
    case ErrorCode::sessionNotSupported:
      return "sessionNotSupported";
    case ErrorCode::sessionMissingDelegate:
      return "sessionMissingDelegate";
    case ErrorCode::sessionNotActivated:
      return "sessionNotActivated";
    case ErrorCode::deviceNotPaired:
      return "deviceNotPaired";
    case ErrorCode::watchAppNotInstalled:
      return "watchAppNotInstalled";
    case ErrorCode::notReachable:
      return "notReachable";
    case ErrorCode::invalidParameter:
      return "invalidParameter";
    case ErrorCode::payloadTooLarge:
      return "payloadTooLarge";
    case ErrorCode::payloadUnsupportedTypes:
      return "payloadUnsupportedTypes";
    case ErrorCode::messageReplyFailed:
      return "messageReplyFailed";
    case ErrorCode::messageReplyTimedOut:
      return "messageReplyTimedOut";
    case ErrorCode::fileAccessDenied:
      return "fileAccessDenied";
    case ErrorCode::deliveryFailed:
      return "deliveryFailed";
    case ErrorCode::insufficientSpace:
      return "insufficientSpace";
    case ErrorCode::sessionInactive:
      return "sessionInactive";
    case ErrorCode::transferTimedOut:
      return "transferTimedOut";
    case ErrorCode::companionAppNotInstalled:
      return "companionAppNotInstalled";
    case ErrorCode::watchOnlyApp:
      return "watchOnlyApp";
  }
  return "error " + std::to_string(static_cast<int>(code));
}

std::string describe(const LinkError& error) {
  std::string text = codeName(error.code) + " (" + std::to_string(static_cast<int>(error.code)) + ")";
  return error.detail.empty() ? text : text + ": " + error.detail;
}

}  // namespace pellory::link
