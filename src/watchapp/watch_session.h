#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/link/session.h"
#include "platform/runloop/task.h"
#include "platform/runloop/task_queue.h"
#include "watchapp/snapshot_sink.h"
#include "wire/message_vocabulary.h"
#include "wire/watch_ai_item.h"

namespace pellory::watchapp {

// The watch's one endpoint on the phone–watch link: the delegate of the link's session, the sender of
// every watch message and the reader of every phone message. Operations are called on the main thread;
// delegate calls arrive on the link's queue and move every effect to the main queue.
class WatchSession : public link::SessionDelegate, public std::enable_shared_from_this<WatchSession> {
 public:
  enum class AIError { notReachable, timeout, malformedReply, payloadTooLarge };

  // Why a request failed: one of ours, or the link's own error passed on unchanged.
  using Failure = std::variant<AIError, link::LinkError>;
  template <class T>
  using Outcome = std::variant<T, Failure>;

  struct Environment {
    runloop::TaskQueue* mainQueue = nullptr;
    link::Session* link = nullptr;
    SnapshotSink* store = nullptr;
    std::function<std::string()> currentLocale;  // the device's current locale identifier
  };

  // Time limits of the requests, measured on the main queue's clock.
  static constexpr auto kStartSpeechLimit = std::chrono::seconds(5);
  static constexpr auto kStopSpeechLimit = std::chrono::seconds(3);
  static constexpr auto kAIGenerateLimit = std::chrono::seconds(30);

  static std::shared_ptr<WatchSession> create(Environment environment);
  // The process's instance, created on first use from the environment given once at start-up.
  static void provideSharedEnvironment(Environment environment);
  static WatchSession& shared();

  // Installed by the AI creation flow; read on the main thread when a dispatched call runs.
  std::function<void(const std::string& transcript, bool isFinal)> onTranscript;
  std::function<void(const std::string& message)> onSpeechError;
  // How one fire-and-forget message left: as an interactive message, or handed to the queued transfer
  // (with why: the phone was not reachable, or the interactive delivery failed), or not at all.
  struct Route {
    enum class Transport { interactiveMessage, userInfo, none };
    Transport transport;
    std::string reason;  // empty for interactiveMessage
    bool operator==(const Route&) const = default;
  };
  // Tools only: told the route of each fire-and-forget message, on the calling thread or the link's queue.
  std::function<void(const Route& route)> onDeliveryRoute;

  runloop::Task<Outcome<std::monostate>> startSpeechSession();
  runloop::Task<void> stopSpeechSession();
  // Asks the phone's AI service; the answer must come within `limit` (the app's own kAIGenerateLimit; a
  // tool may give up sooner), else the outcome is AIError::timeout.
  runloop::Task<Outcome<wire::WatchAIResult>> requestAIGenerate(std::string aiText,
                                                                runloop::Duration limit = kAIGenerateLimit);
  void sendAIAddAll(const std::vector<wire::WatchAIItem>& items);
  // Under `identity` when one is given (the same tick sent again is then applied once), else a new one.
  void sendAction(wire::Action action, const std::string& objectID, const std::optional<std::string>& dayKey,
                  const link::Identity& identity = {});
  void requestSharable();
  void handleIncoming(const link::Dictionary& message);

  // Delegate calls of the link.
  void activationDidComplete(link::ActivationState state,
                             const std::optional<link::LinkError>& error) override;
  void reachabilityDidChange() override;
  // Told to the store on the main queue, in order with the snapshots that come after it.
  void didConfirmDelivery(const link::Identity& identity) override;
  void didReceiveApplicationContext(const link::Dictionary& context) override;
  void didReceiveUserInfo(const link::Dictionary& userInfo) override;
  void didReceiveMessage(const link::Dictionary& message) override;
  // A snapshot too large for a message comes as a file whose metadata says so; it is taken as a pushed
  // snapshot is. The watch takes no other file.
  void didReceiveFile(const link::SessionFile& file) override;
  void didRefuseFile(const link::Dictionary& metadata, const link::LinkError& error) override;

 private:
  explicit WatchSession(Environment environment);

  template <class T>
  runloop::Task<T> request(link::Dictionary message, runloop::Duration limit, T onTimeout,
                           std::function<T(const link::LinkError&)> onError,
                           std::function<T(const link::Dictionary&)> readReply);
  std::function<Outcome<std::monostate>(const link::Dictionary&)> startSpeechReader();
  // Hands a snapshot to the store; false when the bytes are not one.
  bool applySnapshot(const std::string& bytes);
  void applySnapshotIn(const link::Dictionary& message);
  static std::optional<daymodel::WidgetSharable> snapshotIn(const link::Dictionary& message);
  void tellStoreNoSnapshotCame(SnapshotSink::MissingSnapshot missing);
  void sendNowElseQueueTransfer(const link::Dictionary& message, link::Identity identity);
  void queueForTransfer(const link::Dictionary& message, const std::string& reason,
                        const link::Identity& replacing);
  template <class Call>
  void onMain(Call call);

  Environment env_;
};

// "notReachable", "timeout", "malformedReply", "payloadTooLarge", or the link error as "notReachable (7007)".
std::string describe(const WatchSession::Failure& failure);
// "interactiveMessage", "userInfo (phone not reachable)", "none (payloadTooLarge (7009))".
std::string describe(const WatchSession::Route& route);

}  // namespace pellory::watchapp
