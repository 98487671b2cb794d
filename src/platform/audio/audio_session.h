#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/audio_error.h"

namespace pellory::audio {

// The application's shared audio session: what it wants the audio system to do (category, mode, options)
// and whether it is active. On a host nothing else competes for the audio, so every request succeeds unless
// it has been told to refuse one, as a busy device would. Safe from any thread.
class AudioSession {
 public:
  enum class Category { ambient, soloAmbient, playback, record, playAndRecord };
  enum class Mode { defaultMode, voiceChat, measurement, spokenAudio };
  // The platform's option bits.
  enum CategoryOption : unsigned {
    mixWithOthers = 0x1,
    duckOthers = 0x2,
    allowBluetooth = 0x4,
    defaultToSpeaker = 0x8
  };
  enum SetActiveOption : unsigned { notifyOthersOnDeactivation = 0x1 };

  // nullopt on success; the refusal given to refuseCategory otherwise (nothing changes then).
  std::optional<AudioError> setCategory(Category category, Mode mode, unsigned categoryOptions);
  std::optional<AudioError> setActive(bool active, unsigned setActiveOptions);

  Category category() const;
  Mode mode() const;
  unsigned categoryOptions() const;
  bool isActive() const;

  // Host switches: the next requests of that kind fail with `error` (nullopt: they succeed again).
  void refuseCategory(std::optional<AudioError> error);
  void refuseActivation(std::optional<AudioError> error);
  // Every request so far, refused ones too: "setCategory record measurement duckOthers",
  // "setActive true notifyOthersOnDeactivation".
  std::vector<std::string> requests() const;

 private:
  mutable std::mutex mutex_;
  Category category_ = Category::soloAmbient;
  Mode mode_ = Mode::defaultMode;
  unsigned options_ = 0;
  bool active_ = false;
  std::optional<AudioError> refuseCategory_;
  std::optional<AudioError> refuseActivation_;
  std::vector<std::string> requests_;
};

}  // namespace pellory::audio
