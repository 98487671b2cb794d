#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace pellory::haptics {

// The watch's haptic types with the platform's raw values, in declaration order.
enum class HapticType {
  notification = 0,
  directionUp = 1,
  directionDown = 2,
  success = 3,
  failure = 4,
  retry = 5,
  start = 6,
  stop = 7,
  click = 8,
};

// "click", "start", "success", …: the case's name.
std::string_view name(HapticType type);
// The type of a case name, or nullopt for any other text.
std::optional<HapticType> hapticType(std::string_view name);

// The watch's haptic engine: plays one haptic now. Playing has no result and cannot fail from the caller's
// side. Safe to call from any thread.
class HapticEngine {
 public:
  virtual ~HapticEngine() = default;
  virtual void play(HapticType type) = 0;
};

// The haptic engine of a host on Linux, which has no motor: every haptic played is recorded in order, handed
// to the host's log when it has one, and written as a line ("haptic click (8)") where the host shows it (a
// command-line host's standard error).
class HostHapticEngine final : public HapticEngine {
 public:
  struct Options {
    std::ostream* show = nullptr;                   // where each haptic is written as a line, if anywhere
    std::function<void(HapticType)> log = nullptr;  // the host's log, called on the playing thread
  };
  HostHapticEngine() = default;
  explicit HostHapticEngine(Options options) : options_(std::move(options)) {}

  void play(HapticType type) override;
  // The haptics played so far, in order.
  std::vector<HapticType> played() const;
  // The names of the haptics played so far, joined by spaces: "click success".
  std::string playedNames() const;

 private:
  Options options_;
  mutable std::mutex mutex_;
  std::vector<HapticType> played_;
};

// "haptic click (8)": how a host shows one haptic to people.
std::string describe(HapticType type);

}  // namespace pellory::haptics
