#pragma once

#include <memory>

#include "platform/haptics/haptic_engine.h"
#include "platform/link/session.h"
#include "platform/runloop/task_queue.h"
#include "watchapp/audio_streaming.h"
#include "watchapp/watch_data_store.h"
#include "watchapp/watch_root_view.h"
#include "watchapp/watch_session.h"

namespace pellory::watchapp {

// The watch application: at start it makes the link endpoint the delegate of the default session and
// activates it (when the device supports the link), then opens its one scene, a WatchRootView. Main
// thread only.
class PelloryWatchApp {
 public:
  // What the watch gives the app.
  struct Platform {
    runloop::TaskQueue* mainQueue = nullptr;
    link::Session* defaultSession = nullptr;  // absent: the device has no phone link
    std::shared_ptr<WatchSession> session;    // WatchSession.shared
    std::shared_ptr<WatchDataStore> store;    // WatchDataStore.shared
    std::shared_ptr<haptics::HapticEngine> haptics;
    // The AI creation screen's microphone (one per screen), string table and console (absent: stdout).
    std::function<std::shared_ptr<AudioStreaming>()> makeStreamer;
    std::function<std::string(std::string_view key)> localized;
    std::function<void(const std::string& line)> console;
  };

  explicit PelloryWatchApp(Platform platform);
  ~PelloryWatchApp();
  PelloryWatchApp(const PelloryWatchApp&) = delete;
  PelloryWatchApp& operator=(const PelloryWatchApp&) = delete;

  WatchRootView& scene() { return *root_; }
  WatchDataStore& store() { return *platform_.store; }

 private:
  Platform platform_;
  std::unique_ptr<WatchRootView> root_;
};

}  // namespace pellory::watchapp
