#include "watchapp/watch_ai_creation_view_model.h"

#include <algorithm>
#include <iostream>

#include "platform/base/white_space.h"

namespace pellory::watchapp {
namespace {

constexpr const char* kIPhoneNeeded = "iPhone needed";
constexpr const char* kMicrophoneRequired = "Microphone access required";
constexpr const char* kErrorOccurred = "An error occurred, please try again later";
constexpr const char* kTooManyRequests = "Too many requests, please try again later";
constexpr const char* kAdvicePrefixes[] = {"ai_create_task_advice_", "ai_create_habit_advice_"};
constexpr int kAdviceCount = 6;

const char* boolText(bool value) {
  return value ? "true" : "false";
}

const ui::Animation kDefault = ui::Animation::defaultAnimation();

}  // namespace

std::vector<std::string> WatchAICreationViewModel::exampleAdviceKeys() {
  std::vector<std::string> keys;
  for (const char* prefix : kAdvicePrefixes) {
    for (int n = 0; n < kAdviceCount; ++n) keys.push_back(prefix + std::to_string(n));
  }
  return keys;
}

std::shared_ptr<WatchAICreationViewModel> WatchAICreationViewModel::create(Environment environment) {
  std::shared_ptr<WatchAICreationViewModel> model(new WatchAICreationViewModel(std::move(environment)));
  model->installHandlers();
  return model;
}

WatchAICreationViewModel::WatchAICreationViewModel(Environment environment)
    : env_(std::move(environment)), streamer_(env_.makeStreamer()) {
  exampleAdvice_ = randomExampleAdvice(env_.adviceSeed.value_or(std::random_device{}()));
}

std::string WatchAICreationViewModel::randomExampleAdvice(std::uint64_t seed) const {
  std::mt19937_64 random(seed);
  const int n = std::uniform_int_distribution<int>(0, kAdviceCount - 1)(random);
  const bool habit = std::bernoulli_distribution(0.5)(random);
  return env_.localized(kAdvicePrefixes[habit ? 1 : 0] + std::to_string(n));
}

void WatchAICreationViewModel::installHandlers() {
  const std::weak_ptr<WatchAICreationViewModel> weak = weak_from_this();
  env_.session->onTranscript = [weak](const std::string& text, bool isFinal) {
    if (auto self = weak.lock()) self->handleTranscript(text, isFinal);
  };
  env_.session->onSpeechError = [weak](const std::string& message) {
    if (auto self = weak.lock()) self->handleSpeechError(message);
  };
}

bool WatchAICreationViewModel::linkUsable() const {
  return env_.link->activationState() == link::ActivationState::activated && env_.link->isReachable();
}

void WatchAICreationViewModel::announce(Field field, std::optional<ui::Animation> animation) {
  if (onChange) onChange({field, std::move(animation)});
}

void WatchAICreationViewModel::log(const std::string& line) const {
  if (env_.console) {
    env_.console(line);
  } else {
    std::cout << line << std::endl;
  }
}

void WatchAICreationViewModel::setUserText(std::string text, std::optional<ui::Animation> animation) {
  userText_ = std::move(text);
  announce(Field::userText, std::move(animation));
}

void WatchAICreationViewModel::setNotification(std::optional<std::string> text,
                                               std::optional<ui::Animation> animation) {
  notification_ = std::move(text);
  announce(Field::notification, std::move(animation));
}

void WatchAICreationViewModel::setPhase(Phase phase, std::optional<ui::Animation> animation) {
  phase_ = phase;
  ++phaseChanges_;
  announce(Field::phase, std::move(animation));
}

bool WatchAICreationViewModel::movedOnSince(std::uint64_t phaseChanges) const {
  return closed_ || phaseChanges_ != phaseChanges;
}

void WatchAICreationViewModel::notify(const std::string& key) {
  setNotification(env_.localized(key), kDefault);
}

void WatchAICreationViewModel::handleTranscript(const std::string& text, bool isFinal) {
  if (!text.empty()) {
    // Each transcript holds everything recognised so far, so it replaces the last one after the typed text.
    setUserText(preStreamText_.empty() ? text : preStreamText_ + " " + text, ui::Animation::easeOut(0.25));
  }
  // An empty final transcript still ends the wait: the recogniser has nothing to add to the last one.
  if (isFinal && finalTranscript_) finalTranscript_->tryResolve(true);
}

void WatchAICreationViewModel::handleSpeechError(const std::string& message) {
  notification_ = message;
  setPhase(Phase::input, kDefault);
  announce(Field::notification, kDefault);
}

std::string WatchAICreationViewModel::errorMessage(const WatchSession::Failure& failure) const {
  const auto* error = std::get_if<WatchSession::AIError>(&failure);
  const bool phoneAway = error != nullptr && (*error == WatchSession::AIError::notReachable ||
                                              *error == WatchSession::AIError::timeout);
  return env_.localized(phoneAway ? kIPhoneNeeded : kErrorOccurred);
}

void WatchAICreationViewModel::viewAppeared() {
  if (phase_ == Phase::input && linkUsable()) runloop::spawn(startStreaming());
}

void WatchAICreationViewModel::viewDisappeared() {
  if (streamer_->isRunning()) {
    streamer_->stop();
    runloop::spawn(env_.session->stopSpeechSession());
  }
  env_.session->onTranscript = nullptr;
  env_.session->onSpeechError = nullptr;
  closed_ = true;
  if (finalTranscript_) finalTranscript_->tryResolve(false);
}

void WatchAICreationViewModel::toggleStreaming() {
  if (phase_ == Phase::input) {
    runloop::spawn(startStreaming());
  } else if (phase_ == Phase::streaming) {
    runloop::spawn(stopStreaming());
  }
}

runloop::Task<void> WatchAICreationViewModel::startStreaming() {
  const auto keepAlive = shared_from_this();
  if (startInFlight_) co_return;
  struct InFlight {
    bool& flag;
    explicit InFlight(bool& f) : flag(f) { flag = true; }
    ~InFlight() { flag = false; }
  } inFlight(startInFlight_);
  const std::uint64_t startedAt = phaseChanges_;
  const bool reachable = linkUsable();
  log(std::string("[WatchAI] startStreaming begin, reachable=") + boolText(reachable));
  if (!reachable) {
    notify(kIPhoneNeeded);
    co_return;
  }
  const bool granted = co_await streamer_->requestMicPermission();
  log(std::string("[WatchAI] mic permission granted=") + boolText(granted));
  if (!granted) {
    notify(kMicrophoneRequired);
    co_return;
  }
  if (movedOnSince(startedAt)) co_return;  // the permission prompt outlasted the wish to speak
  const WatchSession::Outcome<std::monostate> accepted = co_await env_.session->startSpeechSession();
  if (const auto* failure = std::get_if<WatchSession::Failure>(&accepted)) {
    log("[WatchAI] startSpeechSession failed: " + describe(*failure));
    setNotification(errorMessage(*failure), kDefault);
    env_.haptics->play(haptics::HapticType::failure);
    co_return;
  }
  log("[WatchAI] startSpeechSession ack received");
  if (movedOnSince(startedAt)) {
    // Generate was tapped or the screen closed while the phone made up its mind: no microphone is
    // left running behind the results, and the phone stops listening.
    log("[WatchAI] speech session no longer wanted, stopping it");
    co_await env_.session->stopSpeechSession();
    co_return;
  }
  preStreamText_ = userText_;
  if (const std::optional<AudioStreaming::StartError> error = streamer_->start()) {
    log("[WatchAI] streamer.start failed: " + describe(*error));
    notify(kErrorOccurred);
    co_await env_.session->stopSpeechSession();
    env_.haptics->play(haptics::HapticType::failure);
    co_return;
  }
  log("[WatchAI] streamer started");
  env_.haptics->play(haptics::HapticType::start);
  setPhase(Phase::streaming, kDefault);
}

runloop::Task<void> WatchAICreationViewModel::stopStreaming() {
  const auto keepAlive = shared_from_this();
  streamer_->stop();
  co_await env_.session->stopSpeechSession();
  env_.haptics->play(haptics::HapticType::stop);
  setPhase(Phase::input, kDefault);
}

runloop::Task<void> WatchAICreationViewModel::stopCaptureAndAwaitFinalTranscript() {
  // Armed before the stop goes out: the final transcript may overtake the stop's reply.
  const runloop::OneShot<bool> final(*env_.mainQueue);
  finalTranscript_ = final;
  streamer_->stop();
  co_await env_.session->stopSpeechSession();
  env_.mainQueue->postAfter(kFinalTranscriptLimit, [final] { final.tryResolve(false); });
  const bool came = co_await final;
  finalTranscript_.reset();
  if (!came && !closed_) log("[WatchAI] no final transcript within 1.5 s, sending the last partial one");
}

runloop::Task<void> WatchAICreationViewModel::generate() {
  const auto keepAlive = shared_from_this();
  std::string text(base::trimmedWhiteSpace(userText_));
  if (text.empty()) co_return;
  setPhase(Phase::generating, kDefault);
  env_.haptics->play(haptics::HapticType::click);
  if (streamer_->isRunning()) {
    // What was said is what is sent: a partial transcript may still change ("on bread" → "buy bread").
    co_await stopCaptureAndAwaitFinalTranscript();
    if (closed_) co_return;  // the screen closed meanwhile: nobody waits for proposals
    const std::string_view final = base::trimmedWhiteSpace(userText_);
    if (!final.empty()) text = final;
  }
  const WatchSession::Outcome<wire::WatchAIResult> outcome = co_await env_.session->requestAIGenerate(text);
  if (const auto* failure = std::get_if<WatchSession::Failure>(&outcome)) {
    const auto* error = std::get_if<WatchSession::AIError>(failure);
    const bool away = error != nullptr && *error == WatchSession::AIError::notReachable;
    notification_ = env_.localized(away ? kIPhoneNeeded : kErrorOccurred);
    announce(Field::notification, kDefault);
    setPhase(Phase::input, kDefault);
    env_.haptics->play(haptics::HapticType::failure);
    co_return;
  }
  const wire::WatchAIResult& result = std::get<wire::WatchAIResult>(outcome);
  if (!result.failure && !result.items.empty()) {
    items_ = result.items;
    announce(Field::items, kDefault);
    setPhase(Phase::results, kDefault);
    env_.haptics->play(haptics::HapticType::success);
    co_return;
  }
  // A result with a failure is never shown as proposals, even with items in it.
  const bool rateLimited = result.failure == wire::WatchAIResult::Failure::rateLimit;
  notification_ = env_.localized(rateLimited ? kTooManyRequests : kErrorOccurred);
  setPhase(Phase::input, kDefault);
  announce(Field::notification, kDefault);
  env_.haptics->play(haptics::HapticType::failure);
}

void WatchAICreationViewModel::addAll() {
  if (items_.empty()) return;
  env_.session->sendAIAddAll(items_);
  env_.haptics->play(haptics::HapticType::success);
}

void WatchAICreationViewModel::deleteItem(const wire::Uuid& id, std::optional<ui::Animation> animation) {
  std::erase_if(items_, [&](const wire::WatchAIItem& item) { return item.id == id; });
  announce(Field::items, std::move(animation));
}

void WatchAICreationViewModel::startOver(std::optional<ui::Animation> animation) {
  items_.clear();
  userText_.clear();
  preStreamText_.clear();
  announce(Field::items, animation);
  announce(Field::userText, animation);
  setPhase(Phase::input, std::move(animation));
}

}  // namespace pellory::watchapp
