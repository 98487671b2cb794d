#include "platform/haptics/haptic_engine.h"

#include <array>
#include <utility>

namespace pellory::haptics {
namespace {

constexpr std::array<std::pair<HapticType, std::string_view>, 9> kNames = {{
    {HapticType::notification, "notification"},
    {HapticType::directionUp, "directionUp"},
    {HapticType::directionDown, "directionDown"},
    {HapticType::success, "success"},
    {HapticType::failure, "failure"},
    {HapticType::retry, "retry"},
    {HapticType::start, "start"},
    {HapticType::stop, "stop"},
    {HapticType::click, "click"},
}};

}  // namespace

std::string_view name(HapticType type) {
  for (const auto& [candidate, text] : kNames) {
    if (candidate == type) return text;
  }
  return "unknown";
}

std::optional<HapticType> hapticType(std::string_view text) {
  for (const auto& [type, candidate] : kNames) {
    if (candidate == text) return type;
  }
  return std::nullopt;
}

std::string describe(HapticType type) {
  return "haptic " + std::string(name(type)) + " (" + std::to_string(static_cast<int>(type)) + ")";
}

void HostHapticEngine::play(HapticType type) {
  {
    const std::lock_guard lock(mutex_);
    played_.push_back(type);
    if (options_.show != nullptr) *options_.show << describe(type) << std::endl;
  }
  if (options_.log) options_.log(type);
}

std::vector<HapticType> HostHapticEngine::played() const {
  const std::lock_guard lock(mutex_);
  return played_;
}

std::string HostHapticEngine::playedNames() const {
  std::string names;
  for (HapticType type : played()) {
    if (!names.empty()) names += ' ';
    names += name(type);
  }
  return names;
}

}  // namespace pellory::haptics
