#include "watchapp/pellory_watch_app.h"

#include <cassert>

namespace pellory::watchapp {

PelloryWatchApp::PelloryWatchApp(Platform platform) : platform_(std::move(platform)) {
  assert(platform_.mainQueue && platform_.session && platform_.store && "the app needs its shared parts");
  link::Session* session = platform_.defaultSession;
  if (session && session->isSupported()) {
    session->setDelegate(platform_.session.get());
    session->activate();
  }
  std::weak_ptr<WatchSession> endpoint = platform_.session;
  auto makeCreationModel = [this] {
    return WatchAICreationViewModel::create({.mainQueue = platform_.mainQueue,
                                             .session = platform_.session.get(),
                                             .link = platform_.defaultSession,
                                             .haptics = platform_.haptics.get(),
                                             .makeStreamer = platform_.makeStreamer,
                                             .localized = platform_.localized,
                                             .console = platform_.console});
  };
  root_ = std::make_unique<WatchRootView>(WatchRootView::Environment{platform_.store, platform_.mainQueue,
                                                                     session,
                                                                     [endpoint] {
                                                                       if (auto s = endpoint.lock())
                                                                         s->requestSharable();
                                                                     },
                                                                     platform_.haptics, makeCreationModel});
}

PelloryWatchApp::~PelloryWatchApp() {
  if (platform_.defaultSession) platform_.defaultSession->setDelegate(nullptr);
}

}  // namespace pellory::watchapp
