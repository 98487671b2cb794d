#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/haptics/haptic_engine.h"
#include "platform/link/session.h"
#include "platform/runloop/one_shot.h"
#include "platform/runloop/task.h"
#include "platform/ui/animation.h"
#include "watchapp/audio_streaming.h"
#include "watchapp/watch_session.h"
#include "wire/watch_ai_item.h"

namespace pellory::watchapp {

// The state and logic behind the AI creation screen: voice capture on and off, transcripts merged into the
// request text, the generation request, the proposals and their pruning, the add request, and every failure
// turned into a short message for the user. One instance per presented screen, created with create() and
// confined to the main thread; its asynchronous operations suspend on the phone and resume on the main
// queue, and keep the model alive until they end.
class WatchAICreationViewModel : public std::enable_shared_from_this<WatchAICreationViewModel> {
 public:
  enum class Phase { input, streaming, generating, results };

  // The published fields; a change of one is announced with the animation it was made in, if any.
  enum class Field { phase, userText, items, exampleAdvice, notification };
  struct Change {
    Field field;
    std::optional<ui::Animation> animation;
    bool operator==(const Change&) const = default;
  };

  struct Environment {
    runloop::TaskQueue* mainQueue = nullptr;  // its clock bounds the wait for a final transcript
    WatchSession* session = nullptr;          // the app's WatchSession::shared()
    link::Session* link = nullptr;            // read for the activation state and reachability
    haptics::HapticEngine* haptics = nullptr;
    std::function<std::shared_ptr<AudioStreaming>()> makeStreamer;
    std::function<std::string(std::string_view key)> localized;  // the watch app's string table
    std::function<void(const std::string& line)> console;        // defaults to standard output
    std::optional<std::uint64_t> adviceSeed{};                   // absent: a random seed
  };

  // How long Generate, tapped while listening, waits for the recogniser's final transcript after the
  // phone has been told to stop; without one by then it sends the text of the last partial transcript.
  static constexpr auto kFinalTranscriptLimit = std::chrono::milliseconds(1500);

  // Sets the fields, chooses the example advice and installs the transcript and speech-error handlers on the
  // session (held weakly; they replace those of an earlier model).
  static std::shared_ptr<WatchAICreationViewModel> create(Environment environment);

  Phase phase() const { return phase_; }
  const std::string& userText() const { return userText_; }
  const std::vector<wire::WatchAIItem>& items() const { return items_; }
  const std::string& exampleAdvice() const { return exampleAdvice_; }
  const std::optional<std::string>& notification() const { return notification_; }
  AudioStreaming& streamer() { return *streamer_; }
  // The shared instance the model talks through (the screen's close action stops speech with it).
  WatchSession& session() const { return *env_.session; }

  // What the screen writes: the submitted text, and the banner's dismissal.
  void setUserText(std::string text, std::optional<ui::Animation> animation = std::nullopt);
  void setNotification(std::optional<std::string> text,
                       std::optional<ui::Animation> animation = std::nullopt);

  // Told of every change of a published field.
  std::function<void(const Change&)> onChange;

  void viewAppeared();
  // Also ends the model's part in the flow: a start of capture still on its way is dropped when the
  // phone accepts it, and a generation still waiting for the final transcript sends nothing.
  void viewDisappeared();
  void toggleStreaming();
  // Does nothing while another start is on its way. A start whose flow has moved on by the time the phone
  // accepts the speech session (Generate was tapped, the screen closed) turns the microphone not on and
  // tells the phone to stop listening.
  runloop::Task<void> startStreaming();
  runloop::Task<void> stopStreaming();
  // Sends the request text without its leading and trailing Unicode white space; a blank text is not
  // sent. Tapped while listening, it stops capture and sends the text as the final transcript left it.
  runloop::Task<void> generate();
  void addAll();
  // Both announce their changes with `animation` (the screen's own, if any).
  void deleteItem(const wire::Uuid& id, std::optional<ui::Animation> animation = std::nullopt);
  void startOver(std::optional<ui::Animation> animation = std::nullopt);

  // The example-advice keys: "ai_create_task_advice_0" … "ai_create_habit_advice_5".
  static std::vector<std::string> exampleAdviceKeys();

 private:
  explicit WatchAICreationViewModel(Environment environment);
  bool linkUsable() const;
  void installHandlers();
  void handleTranscript(const std::string& text, bool isFinal);
  bool movedOnSince(std::uint64_t phaseChanges) const;
  runloop::Task<void> stopCaptureAndAwaitFinalTranscript();
  void handleSpeechError(const std::string& message);
  std::string errorMessage(const WatchSession::Failure& failure) const;
  void notify(const std::string& key);
  void setPhase(Phase phase, std::optional<ui::Animation> animation);
  void announce(Field field, std::optional<ui::Animation> animation);
  void log(const std::string& line) const;
  std::string randomExampleAdvice(std::uint64_t seed) const;

  Environment env_;
  Phase phase_ = Phase::input;
  std::string userText_;
  std::vector<wire::WatchAIItem> items_;
  std::string exampleAdvice_;
  std::optional<std::string> notification_;
  std::shared_ptr<AudioStreaming> streamer_;
  std::string preStreamText_;
  std::uint64_t phaseChanges_ = 0;  // counts every change of phase, so a late answer sees the flow moved on
  bool startInFlight_ = false;
  bool closed_ = false;                                    // viewDisappeared has run
  std::optional<runloop::OneShot<bool>> finalTranscript_;  // armed while Generate waits for it
};

}  // namespace pellory::watchapp
