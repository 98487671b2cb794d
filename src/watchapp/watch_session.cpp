#include "watchapp/watch_session.h"

#include <cassert>
#include <mutex>

#include "daymodel/snapshot_json.h"
#include "platform/runloop/one_shot.h"
#include "platform/storage/private_files.h"

namespace pellory::watchapp {
namespace {

using link::Data;
using link::Dictionary;
using link::valueAt;
using wire::Action;
using wire::WatchAIResult;
namespace key = wire::key;

std::mutex sharedMutex;
std::optional<WatchSession::Environment> sharedEnvironment;

}  // namespace

WatchSession::WatchSession(Environment environment) : env_(std::move(environment)) {
  assert(env_.mainQueue && env_.link && env_.store && "a watch session needs its queue, link and store");
}

std::shared_ptr<WatchSession> WatchSession::create(Environment environment) {
  return std::shared_ptr<WatchSession>(new WatchSession(std::move(environment)));
}

void WatchSession::provideSharedEnvironment(Environment environment) {
  std::lock_guard lock(sharedMutex);
  sharedEnvironment = std::move(environment);
}

WatchSession& WatchSession::shared() {
  static const std::shared_ptr<WatchSession> instance = [] {
    std::lock_guard lock(sharedMutex);
    assert(sharedEnvironment && "the app provides the shared environment before the first use");
    return create(*sharedEnvironment);
  }();
  return *instance;
}

// Dispatched main-queue calls hold the session weakly: when it is gone they do nothing.
template <class Call>
void WatchSession::onMain(Call call) {
  env_.mainQueue->post([weak = weak_from_this(), call = std::move(call)]() mutable {
    if (auto self = weak.lock()) call(*self);
  });
}

void WatchSession::handleIncoming(const Dictionary& message) {
  const auto* actionText = valueAt<std::string>(message, key::action);
  if (actionText && wire::actionNamed(*actionText) == Action::transcript) {
    const auto* transcript = valueAt<std::string>(message, key::transcript);
    const auto* isFinal = valueAt<bool>(message, key::isFinal);
    onMain(
        [text = transcript ? *transcript : std::string(), final = isFinal && *isFinal](WatchSession& self) {
          if (self.onTranscript) self.onTranscript(text, final);
        });
    return;
  }
  applySnapshotIn(message);
}

bool WatchSession::applySnapshot(const std::string& bytes) {
  auto snapshot = daymodel::decodeWidgetSharable(bytes);
  if (!snapshot) return false;
  onMain([snapshot = std::move(*snapshot)](WatchSession& self) { self.env_.store->applyPayload(snapshot); });
  return true;
}

std::optional<daymodel::WidgetSharable> WatchSession::snapshotIn(const Dictionary& message) {
  const auto* payload = valueAt<Data>(message, key::widgetSharablePayload);
  if (!payload) return std::nullopt;
  auto snapshot = daymodel::decodeWidgetSharable(payload->bytes);
  if (!snapshot) return std::nullopt;
  return std::move(*snapshot);
}

void WatchSession::applySnapshotIn(const Dictionary& message) {
  // An unreadable payload is dropped: the watch keeps the snapshot it has.
  if (auto snapshot = snapshotIn(message))
    onMain(
        [snapshot = std::move(*snapshot)](WatchSession& self) { self.env_.store->applyPayload(snapshot); });
}

void WatchSession::tellStoreNoSnapshotCame(SnapshotSink::MissingSnapshot missing) {
  onMain(
      [missing = std::move(missing)](WatchSession& self) { self.env_.store->snapshotDidNotCome(missing); });
}

void WatchSession::didReceiveFile(const link::SessionFile& file) {
  const auto* content = valueAt<std::string>(file.metadata, key::fileContent);
  if (!content || *content != key::widgetSharablePayload) return;
  // The file is the link's until this call returns, so it is read now.
  base::Result<std::string> bytes = storage::readFileContent(file.fileURL, link::kFileTransferLimit);
  if (!bytes)
    return tellStoreNoSnapshotCame(
        {"the phone's snapshot file could not be read: " + bytes.error().message, false, true});
  if (!applySnapshot(*bytes))
    tellStoreNoSnapshotCame({"the phone's snapshot file holds no readable snapshot", false, true});
}

void WatchSession::didRefuseFile(const Dictionary& metadata, const link::LinkError& error) {
  const auto* content = valueAt<std::string>(metadata, key::fileContent);
  if (!content || *content != key::widgetSharablePayload) return;
  tellStoreNoSnapshotCame(
      {"the phone's snapshot file could not be taken: " + link::describe(error), false, true});
}

void WatchSession::activationDidComplete(link::ActivationState state, const std::optional<link::LinkError>&) {
  if (state != link::ActivationState::activated) return;
  // The context the link kept is told apart from one that comes now: it may be older than the store.
  const Dictionary context = env_.link->receivedApplicationContext();
  const auto* action = valueAt<std::string>(context, key::action);
  const bool transcript = action && wire::actionNamed(*action) == Action::transcript;
  if (transcript) handleIncoming(context);
  // The store's ticks from before go ahead of every snapshot request (this one, and the one the phone's
  // becoming reachable posts after it), so that the replies hold them.
  onMain([snapshot = transcript ? std::nullopt : snapshotIn(context),
          reachable = env_.link->isReachable()](WatchSession& self) {
    if (snapshot) self.env_.store->applyStoredPayload(*snapshot);
    self.env_.store->linkDidActivate();
    if (reachable) self.requestSharable();
  });
}

void WatchSession::reachabilityDidChange() {
  if (env_.link->isReachable()) onMain([](WatchSession& self) { self.requestSharable(); });
}

void WatchSession::didConfirmDelivery(const link::Identity& identity) {
  onMain([identity](WatchSession& self) { self.env_.store->deliveryConfirmed(identity); });
}

void WatchSession::didReceiveApplicationContext(const Dictionary& context) {
  handleIncoming(context);
}
void WatchSession::didReceiveUserInfo(const Dictionary& userInfo) {
  handleIncoming(userInfo);
}
void WatchSession::didReceiveMessage(const Dictionary& message) {
  handleIncoming(message);
}

void WatchSession::requestSharable() {
  if (env_.link->activationState() != link::ActivationState::activated || !env_.link->isReachable()) return;
  // What does not come is told to the store, which keeps what it shows and says how old that is; a phone
  // whose snapshot is too large for a reply says why in its reply and sends the snapshot as a file.
  env_.link->sendMessage(
      {{key::action, wire::text(Action::requestSharable)}},
      [weak = weak_from_this()](const Dictionary& reply) {
        auto self = weak.lock();
        if (!self) return;
        const auto* payload = valueAt<Data>(reply, key::widgetSharablePayload);
        if (payload && self->applySnapshot(payload->bytes)) return;
        const auto* why = valueAt<std::string>(reply, key::error);
        const auto* file = valueAt<std::string>(reply, key::fileContent);
        self->tellStoreNoSnapshotCame({payload ? "the phone's reply holds no readable snapshot"
                                       : why   ? "the phone's reply holds no snapshot: " + *why
                                               : "the phone's reply holds no snapshot",
                                       !payload && file && *file == key::widgetSharablePayload});
      },
      [weak = weak_from_this()](const link::LinkError& error) {
        if (auto self = weak.lock())
          self->tellStoreNoSnapshotCame({"the phone's reply failed: " + link::describe(error)});
      });
}

void WatchSession::queueForTransfer(const Dictionary& message, const std::string& reason,
                                    const link::Identity& replacing) {
  // The watch awaits no completion of the background transfer and reports no failure of it.
  const auto refused = env_.link->transferUserInfo(message, replacing);
  if (!onDeliveryRoute) return;
  onDeliveryRoute(refused ? Route{Route::Transport::none, link::describe(*refused)}
                          : Route{Route::Transport::userInfo, reason});
}

void WatchSession::sendNowElseQueueTransfer(const Dictionary& message, link::Identity identity) {
  if (!env_.link->isReachable()) return queueForTransfer(message, "phone not reachable", identity);
  if (onDeliveryRoute) onDeliveryRoute(Route{Route::Transport::interactiveMessage, {}});
  // The transfer that stands in for a message the watch heard no delivery of carries the message's
  // identity: when the message did arrive after all, the phone takes the two as one.
  if (identity.empty()) identity = env_.link->newIdentity();
  env_.link->sendMessage(
      message, nullptr,
      [weak = weak_from_this(), message, identity](const link::LinkError& error) {
        if (auto self = weak.lock()) self->queueForTransfer(message, link::describe(error), identity);
      },
      identity);
}

void WatchSession::sendAction(Action action, const std::string& objectID,
                              const std::optional<std::string>& dayKey, const link::Identity& identity) {
  Dictionary message{{key::action, wire::text(action)}, {key::objectID, objectID}};
  if (dayKey) message.emplace(key::dayKey, *dayKey);
  sendNowElseQueueTransfer(message, identity);
}

void WatchSession::sendAIAddAll(const std::vector<wire::WatchAIItem>& items) {
  // Encoding a list of records cannot fail here, so there is no case in which nothing is sent.
  sendNowElseQueueTransfer({{key::action, wire::text(Action::aiAddAll)},
                            {key::aiItemsJSON, Data{wire::encodeWatchAIItems(items)}}},
                           {});
}

// The shared shape of the requests with a reply and a time limit: the first of reply, transport error and
// time-out finishes the request; the time-out is not cancelled and finds the request already finished.
template <class T>
runloop::Task<T> WatchSession::request(Dictionary message, runloop::Duration limit, T onTimeout,
                                       std::function<T(const link::LinkError&)> onError,
                                       std::function<T(const Dictionary&)> readReply) {
  auto keepAlive = shared_from_this();
  runloop::OneShot<T> pending(*env_.mainQueue);
  env_.mainQueue->postAfter(limit, [pending, onTimeout] { pending.tryResolve(onTimeout); });
  env_.link->sendMessage(
      // The guard is taken before the reply is read, so a reply after the time-out has no effect at all.
      message,
      [pending, readReply](const Dictionary& reply) {
        pending.tryResolveWith([&] { return readReply(reply); });
      },
      [pending, onError](const link::LinkError& error) { pending.tryResolve(onError(error)); });
  co_return co_await pending;
}

// The reply readers are named functions so that the coroutines below stay plain (GCC 12 mishandles braced
// initialisers inside co_await expressions).
namespace {

using SpeechOutcome = WatchSession::Outcome<std::monostate>;
using GenerateOutcome = WatchSession::Outcome<WatchAIResult>;

SpeechOutcome speechFailure(const link::LinkError& error) {
  return WatchSession::Failure(error);
}
GenerateOutcome generateFailure(const link::LinkError& error) {
  return WatchSession::Failure(error);
}
std::monostate anyEnding(const auto&) {
  return {};
}

GenerateOutcome readGenerateReply(const Dictionary& reply) {
  const auto* json = valueAt<Data>(reply, key::aiResultJSON);
  if (!json) return WatchSession::Failure(WatchSession::AIError::malformedReply);
  auto decoded = wire::decodeWatchAIResult(json->bytes);
  if (!decoded) return WatchSession::Failure(WatchSession::AIError::malformedReply);
  return std::move(*decoded);
}

}  // namespace

std::function<WatchSession::Outcome<std::monostate>(const Dictionary&)> WatchSession::startSpeechReader() {
  return [weak = weak_from_this()](const Dictionary& reply) -> SpeechOutcome {
    if (const auto* speechError = valueAt<std::string>(reply, key::speechError)) {
      if (auto self = weak.lock()) {
        self->onMain([message = *speechError](WatchSession& s) {
          if (s.onSpeechError) s.onSpeechError(message);
        });
      }
      return Failure(AIError::malformedReply);
    }
    const auto* ready = valueAt<bool>(reply, key::speechReady);
    if (ready && *ready) return std::monostate{};
    return Failure(AIError::malformedReply);
  };
}

runloop::Task<WatchSession::Outcome<std::monostate>> WatchSession::startSpeechSession() {
  if (!env_.link->isReachable()) co_return Failure(AIError::notReachable);
  Dictionary message;
  message.emplace(key::action, wire::text(Action::startSpeech));
  message.emplace(key::locale, env_.currentLocale ? env_.currentLocale() : std::string());
  co_return co_await request<SpeechOutcome>(std::move(message), kStartSpeechLimit, Failure(AIError::timeout),
                                            speechFailure, startSpeechReader());
}

runloop::Task<void> WatchSession::stopSpeechSession() {
  if (!env_.link->isReachable()) co_return;
  // Every ending (reply, error, time-out) completes a stop.
  Dictionary message;
  message.emplace(key::action, wire::text(Action::stopSpeech));
  co_await request<std::monostate>(std::move(message), kStopSpeechLimit, std::monostate{},
                                   anyEnding<link::LinkError>, anyEnding<Dictionary>);
}

runloop::Task<WatchSession::Outcome<WatchAIResult>> WatchSession::requestAIGenerate(std::string aiText,
                                                                                    runloop::Duration limit) {
  if (!env_.link->isReachable()) co_return Failure(AIError::notReachable);
  Dictionary message;
  message.emplace(key::action, wire::text(Action::aiGenerate));
  message.emplace(key::aiText, std::move(aiText));
  co_return co_await request<GenerateOutcome>(std::move(message), limit, Failure(AIError::timeout),
                                              generateFailure, readGenerateReply);
}

std::string describe(const WatchSession::Failure& failure) {
  if (const auto* error = std::get_if<link::LinkError>(&failure)) return link::describe(*error);
  switch (std::get<WatchSession::AIError>(failure)) {
    case WatchSession::AIError::notReachable:
      return "notReachable";
    case WatchSession::AIError::timeout:
      return "timeout";
    case WatchSession::AIError::malformedReply:
      return "malformedReply";
    case WatchSession::AIError::payloadTooLarge:
      return "payloadTooLarge";
  }
  return "";
}

std::string describe(const WatchSession::Route& route) {
  using Transport = WatchSession::Route::Transport;
  const char* name = route.transport == Transport::interactiveMessage ? "interactiveMessage"
                     : route.transport == Transport::userInfo         ? "userInfo"
                                                                      : "none";
  return route.reason.empty() ? name : std::string(name) + " (" + route.reason + ")";
}

}  // namespace pellory::watchapp
