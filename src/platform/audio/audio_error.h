#pragma once

#include <string>

namespace pellory::audio {

// An error of the audio platform, as the platform reports one: a domain, a code and a description for people.
struct AudioError {
  std::string domain;
  long code = 0;
  std::string description;
  bool operator==(const AudioError&) const = default;
};

// The platform's status domain and its audio-session codes (four-character codes as numbers).
inline constexpr const char* kOSStatusErrorDomain = "NSOSStatusErrorDomain";
inline constexpr long kSessionCannotStartRecording = 0x21726563;   // '!rec'
inline constexpr long kSessionInsufficientPriority = 0x21707269;   // '!pri'
inline constexpr long kSessionCannotInterruptOthers = 0x21696e74;  // '!int'

// `"Invalid input format" (WatchAudioStreamer -1)`: the description, then the domain and code.
std::string describe(const AudioError& error);

}  // namespace pellory::audio
