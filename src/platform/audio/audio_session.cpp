#include "platform/audio/audio_session.h"

#include <array>

namespace pellory::audio {
namespace {

const char* text(AudioSession::Category category) {
  constexpr std::array<const char*, 5> names = {"ambient", "soloAmbient", "playback", "record",
                                                "playAndRecord"};
  return names[static_cast<std::size_t>(category)];
}

const char* text(AudioSession::Mode mode) {
  constexpr std::array<const char*, 4> names = {"default", "voiceChat", "measurement", "spokenAudio"};
  return names[static_cast<std::size_t>(mode)];
}

std::string optionTexts(unsigned options, const std::vector<std::pair<unsigned, const char*>>& names) {
  std::string out;
  for (const auto& [bit, name] : names) {
    if ((options & bit) != 0) out += std::string(" ") + name;
  }
  return out;
}

}  // namespace

std::optional<AudioError> AudioSession::setCategory(Category category, Mode mode, unsigned categoryOptions) {
  const std::lock_guard lock(mutex_);
  requests_.push_back(std::string("setCategory ") + text(category) + " " + text(mode) +
                      optionTexts(categoryOptions, {{mixWithOthers, "mixWithOthers"},
                                                    {duckOthers, "duckOthers"},
                                                    {allowBluetooth, "allowBluetooth"},
                                                    {defaultToSpeaker, "defaultToSpeaker"}}));
  if (refuseCategory_) return refuseCategory_;
  category_ = category;
  mode_ = mode;
  options_ = categoryOptions;
  return std::nullopt;
}

std::optional<AudioError> AudioSession::setActive(bool active, unsigned setActiveOptions) {
  const std::lock_guard lock(mutex_);
  requests_.push_back(
      std::string("setActive ") + (active ? "true" : "false") +
      optionTexts(setActiveOptions, {{notifyOthersOnDeactivation, "notifyOthersOnDeactivation"}}));
  if (refuseActivation_) return refuseActivation_;
  active_ = active;
  return std::nullopt;
}

AudioSession::Category AudioSession::category() const {
  const std::lock_guard lock(mutex_);
  return category_;
}

AudioSession::Mode AudioSession::mode() const {
  const std::lock_guard lock(mutex_);
  return mode_;
}

unsigned AudioSession::categoryOptions() const {
  const std::lock_guard lock(mutex_);
  return options_;
}

bool AudioSession::isActive() const {
  const std::lock_guard lock(mutex_);
  return active_;
}

void AudioSession::refuseCategory(std::optional<AudioError> error) {
  const std::lock_guard lock(mutex_);
  refuseCategory_ = std::move(error);
}

void AudioSession::refuseActivation(std::optional<AudioError> error) {
  const std::lock_guard lock(mutex_);
  refuseActivation_ = std::move(error);
}

std::vector<std::string> AudioSession::requests() const {
  const std::lock_guard lock(mutex_);
  return requests_;
}

}  // namespace pellory::audio
