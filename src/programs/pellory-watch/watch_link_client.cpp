#include "programs/pellory-watch/watch_link_client.h"

#include "cli/command_line.h"
#include "platform/calendar/device_calendar.h"

namespace pellory::cli {

std::unique_ptr<WatchLinkClient> WatchLinkClient::open(const std::filesystem::path& dataDir) {
  std::unique_ptr<WatchLinkClient> client(new WatchLinkClient());
  auto link = link::SocketLink::open(link::Role::watch, dataDir);
  if (!link) throw CommandError("cannot open the watch's link: " + link.error().message);
  client->link_ = std::move(link).value();
  client->watch_ =
      watchapp::WatchSession::create({&client->main_, &client->link_->session(), client.get(),
                                      [] { return calendar::CalendarSettings::fromEnvironment().locale; }});
  client->link().setDelegate(client.get());
  client->link().activate();
  // Activation and the marker below involve only this process's threads, so they are waited for without a
  // limit.
  client->main_.runUntil([&] { return client->activation_.has_value(); });
  if (*client->activation_)
    throw CommandError("the watch's link did not activate: " + describe(**client->activation_));
  // Work the link queue took on during activation (the first connection attempt's outcome) is done once a
  // marker posted after it has come round.
  auto passed = std::make_shared<bool>(false);
  client->link_->linkQueue().post(
      [main = &client->main_, passed] { main->post([passed] { *passed = true; }); });
  client->main_.runUntil([&] { return *passed; });
  return client;
}

WatchLinkClient::~WatchLinkClient() {
  // The link goes first: no delegate call can reach the watch session once it is gone.
  link_.reset();
}

void WatchLinkClient::activationDidComplete(link::ActivationState state,
                                            const std::optional<link::LinkError>& error) {
  watch_->activationDidComplete(state, error);
  // The stored application context was handed to the store just before, on the same queue: what came
  // so far is not fresh from the phone.
  main_.post([this, error] {
    activation_ = error;
    latest_.reset();
  });
}

bool WatchLinkClient::runUntil(const std::function<bool()>& done, runloop::Duration limit) {
  // The flag outlives this call: the timer may fire during a later run.
  auto expired = std::make_shared<bool>(false);
  main_.postAfter(limit, [expired] { *expired = true; });
  main_.runUntil([&] { return done() || *expired; });
  return done();
}

bool WatchLinkClient::settle(runloop::Duration limit) {
  auto settled = std::make_shared<bool>(false);
  link().whenSettled([this, settled] { main_.post([settled] { *settled = true; }); });
  return runUntil([&] { return *settled; }, limit);
}

}  // namespace pellory::cli
