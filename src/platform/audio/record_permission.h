#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

namespace pellory::audio {

// The application-wide permission to record from the microphone.
enum class RecordPermission { undetermined, denied, granted };

// "undetermined", "denied", "granted", and back; nullopt for any other text.
std::string_view name(RecordPermission permission);
std::optional<RecordPermission> recordPermissionNamed(std::string_view text);

// The application's record permission and its prompt. The permission starts as given; asking while it is
// undetermined shows the prompt once and keeps the answer, asking once it is decided answers at once.
// Safe from any thread.
class AudioApplication {
 public:
  // The user's answer to the permission prompt: true grants, false denies, nullopt dismisses it unanswered
  // (the permission stays undetermined and the request answers false).
  using Prompt = std::function<std::optional<bool>()>;

  AudioApplication(RecordPermission initial, Prompt prompt);

  RecordPermission recordPermission() const;
  // Calls `completion` with whether recording is granted, on the calling thread, after the prompt if one
  // was shown.
  void requestRecordPermission(const std::function<void(bool granted)>& completion);
  // How many times the prompt was shown.
  std::size_t promptsShown() const;

 private:
  mutable std::mutex mutex_;
  RecordPermission permission_;
  Prompt prompt_;
  std::size_t promptsShown_ = 0;
};

// The record permission of a device whose settings name it ("recordPermission"): "granted" means the user
// grants it when asked; "denied" means it is denied already and no prompt is shown; "undetermined" means the
// prompt is shown each time and dismissed. An unknown name counts as "undetermined".
std::unique_ptr<AudioApplication> audioApplicationFor(std::string_view recordPermissionSetting);

}  // namespace pellory::audio
