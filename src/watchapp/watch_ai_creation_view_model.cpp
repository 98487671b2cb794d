#include "watchapp/watch_ai_creation_view_model.h"

#include <algorithm>
#include <iostream>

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

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string trimmed(const std::string& text) {
  const auto first = std::find_if_not(text.begin(), text.end(), isBlank);
  const auto last =
      std::find_if_not(text.rbegin(), std::string::const_reverse_iterator(first), isBlank).base();
  return std::string(first, last);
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
  env_.session->onTranscript = [weak](const std::string& text, bool /*isFinal*/) {
    if (auto self = weak.lock()) self->handleTranscript(text);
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
  announce(Field::phase, std::move(animation));
}

void WatchAICreationViewModel::notify(const std::string& key) {
  setNotification(env_.localized(key), kDefault);
}

void WatchAICreationViewModel::handleTranscript(const std::string& text) {
  if (text.empty()) return;
  // Each transcript holds everything recognised so far, so it replaces the last one after the typed text.
  setUserText(preStreamText_.empty() ? text : preStreamText_ + " " + text, ui::Animation::easeOut(0.25));
}

void WatchAICreationViewModel::handleSpeechError(const std::string& message) {
  phase_ = Phase::input;
  notification_ = message;
  announce(Field::phase, kDefault);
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
  const WatchSession::Outcome<std::monostate> accepted = co_await env_.session->startSpeechSession();
  if (const auto* failure = std::get_if<WatchSession::Failure>(&accepted)) {
    log("[WatchAI] startSpeechSession failed: " + describe(*failure));
    setNotification(errorMessage(*failure), kDefault);
    env_.haptics->play(haptics::HapticType::failure);
    co_return;
  }
  log("[WatchAI] startSpeechSession ack received");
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

runloop::Task<void> WatchAICreationViewModel::generate() {
  const auto keepAlive = shared_from_this();
  const std::string text = trimmed(userText_);
  if (text.empty()) co_return;
  setPhase(Phase::generating, kDefault);
  env_.haptics->play(haptics::HapticType::click);
  if (streamer_->isRunning()) {
    streamer_->stop();
    co_await env_.session->stopSpeechSession();
  }
  const WatchSession::Outcome<wire::WatchAIResult> outcome = co_await env_.session->requestAIGenerate(text);
  if (const auto* failure = std::get_if<WatchSession::Failure>(&outcome)) {
    const auto* error = std::get_if<WatchSession::AIError>(failure);
    const bool away = error != nullptr && *error == WatchSession::AIError::notReachable;
    notification_ = env_.localized(away ? kIPhoneNeeded : kErrorOccurred);
    phase_ = Phase::input;
    announce(Field::notification, kDefault);
    announce(Field::phase, kDefault);
    env_.haptics->play(haptics::HapticType::failure);
    co_return;
  }
  const wire::WatchAIResult& result = std::get<wire::WatchAIResult>(outcome);
  if (!result.failure && !result.items.empty()) {
    items_ = result.items;
    phase_ = Phase::results;
    announce(Field::items, kDefault);
    announce(Field::phase, kDefault);
    env_.haptics->play(haptics::HapticType::success);
    co_return;
  }
  // A result with a failure is never shown as proposals, even with items in it.
  const bool rateLimited = result.failure == wire::WatchAIResult::Failure::rateLimit;
  phase_ = Phase::input;
  notification_ = env_.localized(rateLimited ? kTooManyRequests : kErrorOccurred);
  announce(Field::phase, kDefault);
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
  phase_ = Phase::input;
  announce(Field::items, animation);
  announce(Field::userText, animation);
  announce(Field::phase, std::move(animation));
}

}  // namespace pellory::watchapp
