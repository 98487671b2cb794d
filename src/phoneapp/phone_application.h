#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "phoneapp/ai_service.h"
#include "phoneapp/phone_data_store.h"
#include "phoneapp/speech_recognizer.h"
#include "platform/link/session.h"
#include "platform/runloop/task_queue.h"

// The phone application's end of the phone–watch link: it answers every watch message and keeps the watch
// up to date with every snapshot the data store publishes.
//
// Messages (by interactive message, user info or application context alike, with or without a reply):
//   "requestSharable"            reply {"widgetSharablePayload": the current snapshot}; one too large for a
//                                reply goes as a file (see below), and the reply says so:
//                                {"error": why, "fileContent": "widgetSharablePayload"}
//   "toggleTask" (objectID)      flips the task, publishes (once per message identity, see below)
//   "toggleGoalDay" (objectID, dayKey)  flips that day of the goal, publishes
//   "aiAddAll" (aiItemsJSON)     creates the items (tasks on their completionDay, else today; habits with
//                                their activeDays), publishes
//   "aiGenerate" (aiText)        reply {"aiResultJSON": …} from the AI service, in its answer mode
//   "startSpeech" (locale)       a fresh recognition; reply {"speechReady": true}, or {"speechError": why}
//   audio chunks (data)          fed to the recognition; each new text goes to the watch as
//                                {"action": "transcript", "transcript": the text so far, "isFinal": false}
//   "stopSpeech"                 replies {"speechStopped": true} at once, then ends the recognition and
//                                sends the final transcript with "isFinal": true
// A message that asks for a reply and is not understood is answered {"error": why}; one that names an
// unknown object changes nothing. Every message is logged as one line.
//
// What the watch is sent of a snapshot (pushes and replies alike): every item, with each goal's doneDays
// cut to the days the watch can show (two weeks back to one week ahead), so that a long history stays
// within the link's size limits.
//
// Publishing to the watch: every published snapshot becomes the application context (so a watch that
// comes later gets it) and, while the watch is reachable, an interactive message
// {"widgetSharablePayload": …}; the same happens when this side activates and when a watch that connects
// has caught up: once the ticks it queued while away are applied, so that the snapshot it is sent on
// coming back already holds them (sent at once, it would undo them on the watch's screen). A
// snapshot too large for a message goes, while the watch is reachable, as a file transfer with the
// metadata {"fileContent": "widgetSharablePayload"} (an older snapshot file still on its way is taken
// back); one too large for the application context leaves there that same dictionary instead, so that
// no watch takes an older snapshot from it. How each file ends is logged. A push
// that finds the watch gone (out of reach, or its process ending) is no failure (the watch asks for the
// snapshot when it comes back): it is logged once per disconnection, "watch not connected; it will ask on
// reconnecting"; any other failure of a push is logged each time.
//
// Thread: every call, delegate callbacks included, on the one queue given (the link queue).
namespace pellory::phoneapp {

class PhoneApplication final : public link::SessionDelegate {
 public:
  using OpenRecognizer = std::function<base::Result<std::unique_ptr<SpeechRecognizer>>()>;

  struct Environment {
    PhoneDataStore* data = nullptr;
    link::Session* link = nullptr;
    runloop::TaskQueue* queue = nullptr;  // the session's link queue: late replies are scheduled here
    const AIService* ai = nullptr;
    AIAnswerMode aiMode = AIAnswerMode::proposals;
    OpenRecognizer openRecognizer;  // called on the first "startSpeech" and again after a failure
    std::function<void(const std::string&)> log;
    // The app's own temporary folder: a snapshot sent as a file is written there first.
    std::filesystem::path temporaryFolder;
  };

  explicit PhoneApplication(Environment environment);
  ~PhoneApplication() override;

  void activationDidComplete(link::ActivationState state,
                             const std::optional<link::LinkError>& error) override;
  void reachabilityDidChange() override;
  void peerDidCatchUp() override;
  void didReceiveUserInfo(const link::Dictionary& message) override;
  void didReceiveApplicationContext(const link::Dictionary& message) override;
  void didReceiveMessage(const link::Dictionary& message) override;
  void didReceiveMessageWithReply(const link::Dictionary& message, link::MessageResponder reply) override;
  void didReceiveMessageData(const link::Data& data) override;
  void didReceiveMessageDataWithReply(const link::Data& data, link::DataResponder reply) override;
  void didFinishFileTransfer(const link::FileTransfer& transfer,
                             const std::optional<link::LinkError>& error) override;
  // What may come again (user info, a message whose sender falls back to user info) is applied once: the
  // change and its identity are saved together in the records' store, and a repeat changes nothing. One
  // that could not be saved (the storage failed) is not taken, so the watch sends it again; one that the
  // records refuse (an item that is not there) is taken, since it would be refused again.
  base::Status didReceiveIdentifiedUserInfo(const link::Dictionary& message,
                                            const link::Identity& identity) override;
  base::Status didReceiveIdentifiedMessage(const link::Dictionary& message,
                                           const link::Identity& identity) override;

  // Sends the snapshot to the watch as described above.
  void pushToWatch(const daymodel::WidgetSharable& snapshot);

 private:
  // Queues the snapshot as a file, unless the newest one on its way holds it already; logs what it did.
  // Fails when the file could not be queued.
  base::Status sendSnapshotFile(const std::string& snapshotJSON);
  // Fails only when a change could not be saved.
  base::Status handle(const link::Dictionary& message, std::optional<link::MessageResponder> reply,
                      const link::Identity& identity = {});
  base::Status publish(const std::string& what, const std::function<base::Status(PhoneRecords&)>& change,
                       const link::Identity& identity);
  link::Dictionary startSpeech();
  void acceptAudio(const link::Data& chunk);
  void stopSpeech();
  void sendTranscript(const std::string& text, bool isFinal);
  base::Status addItems(const std::string& itemsJSON, const link::Identity& identity);

  Environment environment_;
  std::unique_ptr<SpeechRecognizer> recognizer_;
  std::unique_ptr<SpeechRecognition> speech_;
  std::string transcript_;
  std::vector<link::MessageResponder> unanswered_;  // held so the watch sees silence, not a failed reply
  // Whether the watch's going away has been logged since it was last reachable; shared with the
  // callbacks of pushes in flight.
  std::shared_ptr<bool> awayLogged_ = std::make_shared<bool>(false);
};

// The snapshot as the watch is sent it, encoded: doneDays cut to the days the watch can show.
std::string snapshotForWatch(const daymodel::WidgetSharable& snapshot,
                             const calendar::DeviceCalendar& calendar);

// The samples of an audio chunk: 32-bit little-endian floats, no header; trailing bytes of a partial
// sample are ignored.
std::vector<float> samplesOfAudioChunk(const std::string& bytes);

}  // namespace pellory::phoneapp
