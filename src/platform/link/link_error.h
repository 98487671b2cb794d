#pragma once

#include <cstddef>
#include <string>

namespace pellory::link {

// The platform link's error codes (its error domain numbers them from 7001).
enum class ErrorCode : int {
  genericError = 7001,
  sessionNotSupported = 7002,
  sessionMissingDelegate = 7003,
  sessionNotActivated = 7004,
  deviceNotPaired = 7005,
  watchAppNotInstalled = 7006,
  notReachable = 7007,
  invalidParameter = 7008,
  payloadTooLarge = 7009,
  payloadUnsupportedTypes = 7010,
  messageReplyFailed = 7011,
  messageReplyTimedOut = 7012,
  fileAccessDenied = 7013,
  deliveryFailed = 7014,
  insufficientSpace = 7015,
  sessionInactive = 7016,
  transferTimedOut = 7017,
  companionAppNotInstalled = 7018,
  watchOnlyApp = 7019,
};

// An error reported by the link: its code and, where the stand-in knows more, a detail for people.
struct LinkError {
  ErrorCode code = ErrorCode::genericError;
  std::string detail;

  bool operator==(const LinkError&) const = default;
};

// The code's name, e.g. "notReachable"; "error 7123" for a number outside the list.
std::string codeName(ErrorCode code);
// "notReachable (7007)", followed by ": detail" when there is one.
std::string describe(const LinkError& error);

// Size limits of the encoded payload (binary property list, or the raw bytes of a data message).
inline constexpr std::size_t kMessageLimit = 65'536;
inline constexpr std::size_t kUserInfoLimit = 65'536;
inline constexpr std::size_t kApplicationContextLimit = 262'144;
// The platform names no limit for a file transfer; this link takes files up to a snapshot's documented
// maximum.
inline constexpr std::size_t kFileTransferLimit = std::size_t{64} << 20;

}  // namespace pellory::link
