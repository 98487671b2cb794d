#include "platform/audio/record_permission.h"

namespace pellory::audio {

std::string_view name(RecordPermission permission) {
  switch (permission) {
    case RecordPermission::undetermined:
      return "undetermined";
    case RecordPermission::denied:
      return "denied";
    case RecordPermission::granted:
      return "granted";
  }
  return "undetermined";
}

std::optional<RecordPermission> recordPermissionNamed(std::string_view text) {
  for (RecordPermission p :
       {RecordPermission::undetermined, RecordPermission::denied, RecordPermission::granted}) {
    if (name(p) == text) return p;
  }
  return std::nullopt;
}

AudioApplication::AudioApplication(RecordPermission initial, Prompt prompt)
    : permission_(initial), prompt_(std::move(prompt)) {}

RecordPermission AudioApplication::recordPermission() const {
  const std::lock_guard lock(mutex_);
  return permission_;
}

void AudioApplication::requestRecordPermission(const std::function<void(bool granted)>& completion) {
  bool granted = false;
  {
    const std::lock_guard lock(mutex_);
    if (permission_ == RecordPermission::undetermined) {
      ++promptsShown_;
      if (const std::optional<bool> answer = prompt_ ? prompt_() : std::nullopt) {
        permission_ = *answer ? RecordPermission::granted : RecordPermission::denied;
      }
    }
    granted = permission_ == RecordPermission::granted;
  }
  completion(granted);
}

std::size_t AudioApplication::promptsShown() const {
  const std::lock_guard lock(mutex_);
  return promptsShown_;
}

std::unique_ptr<AudioApplication> audioApplicationFor(std::string_view recordPermissionSetting) {
  switch (recordPermissionNamed(recordPermissionSetting).value_or(RecordPermission::undetermined)) {
    case RecordPermission::granted:
      return std::make_unique<AudioApplication>(RecordPermission::undetermined,
                                                [] { return std::optional<bool>(true); });
    case RecordPermission::denied:
      return std::make_unique<AudioApplication>(RecordPermission::denied, AudioApplication::Prompt());
    case RecordPermission::undetermined:
      break;
  }
  return std::make_unique<AudioApplication>(RecordPermission::undetermined,
                                            [] { return std::optional<bool>(); });
}

}  // namespace pellory::audio
