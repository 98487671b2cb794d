#include "phoneapp/phone_application.h"

#include <cstring>

#include "daymodel/snapshot_json.h"
#include "platform/storage/private_files.h"
#include "wire/message_vocabulary.h"

namespace pellory::phoneapp {
namespace {

using wire::Action;
namespace key = wire::key;

const std::string* textAt(const link::Dictionary& message, const char* key) {
  return link::valueAt<std::string>(message, key);
}

link::Dictionary payloadMessage(const std::string& json) {
  return {{key::widgetSharablePayload, link::Data{json}}};
}

std::size_t payloadSize(const std::string& json) {
  // Data alone always has a wire form.
  return link::encodeBinaryPlist(payloadMessage(json)).value().size();
}

// The metadata of a snapshot file, and the application context that stands for one.
link::Dictionary snapshotFile() {
  return {{key::fileContent, key::widgetSharablePayload}};
}

// The watch shows yesterday, today and tomorrow; the margin keeps a watch whose day is a little off in step.
constexpr int kWatchDaysBefore = 14;
constexpr int kWatchDaysAfter = 7;

}  // namespace

std::string snapshotForWatch(const daymodel::WidgetSharable& snapshot,
                             const calendar::DeviceCalendar& calendar) {
  // The days by the keys that name them, whatever digits or calendar wrote them: a key compared as text
  // against the first and last day's would drop every day written another way.
  const calendar::Instant today = calendar.removeTimeStampSafe(calendar.now());
  std::vector<daymodel::DayNames> days;
  for (int offset = -kWatchDaysBefore; offset <= kWatchDaysAfter; ++offset) {
    days.emplace_back(calendar, calendar.addingDays(today, offset));
  }
  daymodel::WidgetSharable cut = snapshot;
  for (daymodel::WidgetSharable::Goal& goal : cut.goals) goal.doneDays = goal.doneDays.onlyDays(days);
  return daymodel::encodeWidgetSharable(cut);
}

std::vector<float> samplesOfAudioChunk(const std::string& bytes) {
  std::vector<float> samples(bytes.size() / 4);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    std::uint32_t bits = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      bits |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[4 * i + k])) << (8 * k);
    }
    std::memcpy(&samples[i], &bits, sizeof bits);
  }
  return samples;
}

PhoneApplication::PhoneApplication(Environment environment) : environment_(std::move(environment)) {
  environment_.data->addListener(
      [this](const Publication& publication) { pushToWatch(publication.snapshot); });
}

PhoneApplication::~PhoneApplication() = default;

void PhoneApplication::pushToWatch(const daymodel::WidgetSharable& snapshot) {
  const std::string snapshotJSON = snapshotForWatch(snapshot, environment_.data->calendar());
  link::Session& link = *environment_.link;
  if (link.activationState() != link::ActivationState::activated) return;
  const std::size_t size = payloadSize(snapshotJSON);
  if (auto error = link.updateApplicationContext(
          size <= link::kApplicationContextLimit ? payloadMessage(snapshotJSON) : snapshotFile())) {
    environment_.log("application context not updated: " + link::describe(*error));
  }
  if (link.isReachable() && size > link::kMessageLimit) {
    (void)sendSnapshotFile(snapshotJSON);  // logged there; the watch asks again when it comes back
  } else if (link.isReachable()) {
    link.sendMessage(payloadMessage(snapshotJSON), nullptr,
                     [log = environment_.log, awayLogged = awayLogged_](const link::LinkError& error) {
                       // A watch whose process is ending refuses the push for want of a delegate: it
                       // is going away as much as one that is out of reach.
                       const bool watchGone = error.code == link::ErrorCode::notReachable ||
                                              error.code == link::ErrorCode::sessionMissingDelegate;
                       if (!watchGone) {
                         log("snapshot push failed: " + link::describe(error));
                       } else if (!*awayLogged) {
                         *awayLogged = true;
                         log("watch not connected; it will ask on reconnecting");
                       }
                     });
    environment_.log("pushed snapshot (" + std::to_string(snapshotJSON.size()) + " bytes)");
  }
}

base::Status PhoneApplication::sendSnapshotFile(const std::string& snapshotJSON) {
  link::Session& link = *environment_.link;
  std::vector<link::FileTransfer> onTheirWay = link.outstandingFileTransfers();
  std::erase_if(onTheirWay,
                [](const link::FileTransfer& transfer) { return transfer.metadata != snapshotFile(); });
  if (!onTheirWay.empty()) {
    auto newest = storage::readFileContent(onTheirWay.back().file, link::kFileTransferLimit);
    if (newest && *newest == snapshotJSON) {
      environment_.log("the snapshot file on its way is current");
      return {};
    }
  }
  for (const link::FileTransfer& older : onTheirWay) link.cancelFileTransfer(older.identity);
  const std::filesystem::path file = environment_.temporaryFolder / "snapshot-for-watch.json";
  base::Status written = storage::makePrivateFolders(environment_.temporaryFolder);
  if (written) written = storage::replaceFileContent(file, snapshotJSON);
  if (!written) {
    environment_.log("snapshot file not sent: " + written.error().message);
    return written;
  }
  const std::optional<link::LinkError> refused = link.transferFile(file, snapshotFile());
  std::error_code ignored;
  std::filesystem::remove(file, ignored);
  if (refused) {
    environment_.log("snapshot file not sent: " + link::describe(*refused));
    return base::Error{link::describe(*refused)};
  }
  environment_.log("sent snapshot as a file (" + std::to_string(snapshotJSON.size()) + " bytes)");
  return {};
}

void PhoneApplication::didFinishFileTransfer(const link::FileTransfer& transfer,
                                             const std::optional<link::LinkError>& error) {
  if (transfer.metadata != snapshotFile()) return;
  environment_.log(error ? "the watch did not take the snapshot file: " + link::describe(*error)
                         : "the watch has the snapshot file");
}

void PhoneApplication::activationDidComplete(link::ActivationState state,
                                             const std::optional<link::LinkError>&) {
  if (state != link::ActivationState::activated) return;
  if (auto current = environment_.data->current()) pushToWatch(current->snapshot);
}

void PhoneApplication::reachabilityDidChange() {
  if (environment_.link->isReachable()) *awayLogged_ = false;
}

void PhoneApplication::peerDidCatchUp() {
  if (auto current = environment_.data->current()) pushToWatch(current->snapshot);
}

// What comes without an identity cannot be asked for again: a failure to save it is logged only.
void PhoneApplication::didReceiveUserInfo(const link::Dictionary& message) {
  (void)handle(message, std::nullopt);
}
void PhoneApplication::didReceiveApplicationContext(const link::Dictionary& message) {
  (void)handle(message, std::nullopt);
}
void PhoneApplication::didReceiveMessage(const link::Dictionary& message) {
  (void)handle(message, std::nullopt);
}
void PhoneApplication::didReceiveMessageWithReply(const link::Dictionary& message,
                                                  link::MessageResponder reply) {
  (void)handle(message, std::move(reply));
}
base::Status PhoneApplication::didReceiveIdentifiedUserInfo(const link::Dictionary& message,
                                                            const link::Identity& identity) {
  return handle(message, std::nullopt, identity);
}
base::Status PhoneApplication::didReceiveIdentifiedMessage(const link::Dictionary& message,
                                                           const link::Identity& identity) {
  return handle(message, std::nullopt, identity);
}
void PhoneApplication::didReceiveMessageData(const link::Data& data) {
  acceptAudio(data);
}
void PhoneApplication::didReceiveMessageDataWithReply(const link::Data& data, link::DataResponder reply) {
  acceptAudio(data);
  reply(link::Data{});
}

base::Status PhoneApplication::publish(const std::string& what,
                                       const std::function<base::Status(PhoneRecords&)>& change,
                                       const link::Identity& identity) {
  bool repeat = false;
  bool refused = false;  // the change itself said no: it would say so again, however often it came
  auto refusing = [&](PhoneRecords& records) {
    base::Status changed = change(records);
    refused = !changed;
    return changed;
  };
  auto once = [&](PhoneRecords& records) -> base::Status {
    refused = false;
    if (identity.empty()) return refusing(records);
    auto applied = records.changeOnce(identity, refusing);
    if (!applied) return applied.error();
    repeat = !*applied;
    return {};
  };
  auto published = environment_.data->commit(once);
  if (!published) {
    environment_.log(what + " failed: " + published.error().message);
    if (refused) return {};
    return published.error();
  }
  for (const std::string& taken : published->takenOver) environment_.log("took over " + taken);
  if (repeat) environment_.log(what + " " + identity + " was applied before; nothing changed");
  return {};
}

base::Status PhoneApplication::handle(const link::Dictionary& message,
                                      std::optional<link::MessageResponder> reply,
                                      const link::Identity& identity) {
  environment_.log("received " + link::describe(message));
  auto answer = [&](link::Dictionary dictionary) {
    if (reply) (*reply)(std::move(dictionary));
  };
  const std::string* actionText = textAt(message, key::action);
  if (!actionText) {
    answer({{key::error, "the message has no action"}});
    return {};
  }
  const std::optional<Action> action = wire::actionNamed(*actionText);
  const std::string* objectID = textAt(message, key::objectID);
  if (action == Action::requestSharable) {
    if (auto current = environment_.data->current()) {
      const std::string snapshotJSON = snapshotForWatch(current->snapshot, environment_.data->calendar());
      if (const std::size_t size = payloadSize(snapshotJSON); size > link::kMessageLimit) {
        const std::string tooLarge =
            "the snapshot (" + std::to_string(size) + " bytes) is larger than a reply carries; ";
        // The reply promises a file only when one is on its way.
        if (base::Status sending = sendSnapshotFile(snapshotJSON); !sending) {
          answer({{key::error, tooLarge + "the file could not be sent: " + sending.error().message}});
        } else {
          answer({{key::error, tooLarge + "it comes as a file"},
                  {key::fileContent, key::widgetSharablePayload}});
        }
      } else {
        answer(payloadMessage(snapshotJSON));
      }
    }
  } else if (action == Action::toggleTask && objectID) {
    base::Status saved = publish(
        *actionText, [&](PhoneRecords& records) { return records.toggleTask(*objectID); }, identity);
    answer({});
    return saved;
  } else if (action == Action::toggleGoalDay && objectID && textAt(message, key::dayKey)) {
    const std::string& dayKey = *textAt(message, key::dayKey);
    base::Status saved = publish(
        *actionText, [&](PhoneRecords& records) { return records.toggleGoalDay(*objectID, dayKey); },
        identity);
    answer({});
    return saved;
  } else if (action == Action::aiAddAll && link::valueAt<link::Data>(message, key::aiItemsJSON)) {
    base::Status saved = addItems(link::valueAt<link::Data>(message, key::aiItemsJSON)->bytes, identity);
    answer({});
    return saved;
  } else if (action == Action::aiGenerate && textAt(message, key::aiText)) {
    AIService::Reply planned = environment_.ai->replyTo(*textAt(message, key::aiText), environment_.aiMode);
    if (!reply) return {};
    if (planned.when == AIService::Reply::When::now) {
      answer(std::move(planned.message));
    } else if (planned.when == AIService::Reply::When::late) {
      environment_.queue->postAfter(
          kLateAnswerDelay, [responder = *reply, late = std::move(planned.message)] { responder(late); });
    } else {
      unanswered_.push_back(*reply);
    }
  } else if (action == Action::startSpeech) {
    answer(startSpeech());
  } else if (action == Action::stopSpeech) {
    // The stop is answered at once and the final pass runs after the answer has gone, so that the stop
    // never waits for the recogniser, however long the speech was.
    answer({{key::speechStopped, true}});
    environment_.queue->post([this] { stopSpeech(); });
  } else {
    answer({{key::error, "not understood: " + *actionText}});
  }
  return {};
}

link::Dictionary PhoneApplication::startSpeech() {
  if (!recognizer_) {
    auto opened = environment_.openRecognizer ? environment_.openRecognizer()
                                              : base::Result<std::unique_ptr<SpeechRecognizer>>(base::Error{
                                                    "speech recognition is not set up on this phone"});
    if (!opened) {
      environment_.log("speech recognition unavailable: " + opened.error().message);
      return {{key::speechError, "Speech recognition is not available: " + opened.error().message}};
    }
    recognizer_ = std::move(*opened);
  }
  auto session = recognizer_->startSession();
  if (!session) return {{key::speechError, "Speech recognition could not start: " + session.error().message}};
  speech_ = std::move(*session);
  transcript_.clear();
  return {{key::speechReady, true}};
}

void PhoneApplication::acceptAudio(const link::Data& chunk) {
  if (!speech_) return;  // audio outside a speech session has nowhere to go
  std::string text = speech_->accept(samplesOfAudioChunk(chunk.bytes));
  if (text != transcript_) {
    transcript_ = text;
    sendTranscript(text, false);
  }
}

void PhoneApplication::stopSpeech() {
  if (!speech_) return;
  std::string text = speech_->finish();
  speech_.reset();
  transcript_ = text;
  sendTranscript(text, true);
}

void PhoneApplication::sendTranscript(const std::string& text, bool isFinal) {
  link::Session& link = *environment_.link;
  if (!link.isReachable()) return;  // a transcript is only of use while the watch listens
  link::Dictionary message = {
      {key::action, wire::text(Action::transcript)}, {key::transcript, text}, {key::isFinal, isFinal}};
  environment_.log("sent " + link::describe(message));
  link.sendMessage(message, nullptr, [log = environment_.log](const link::LinkError& error) {
    log("transcript not delivered: " + link::describe(error));
  });
}

base::Status PhoneApplication::addItems(const std::string& itemsJSON, const link::Identity& identity) {
  auto items = wire::decodeWatchAIItems(itemsJSON);
  if (!items) {
    environment_.log(std::string(wire::text(Action::aiAddAll)) + " ignored: " + items.error().message);
    return {};
  }
  return publish(
      wire::text(Action::aiAddAll),
      [&](PhoneRecords& records) -> base::Status {
        for (const wire::WatchAIItem& item : *items) {
          if (item.kind == wire::WatchAIItem::Kind::task) {
            auto added = records.addTask(
                {item.title, item.color,
                 item.completionDay ? item.completionDay->instant() : records.calendar().now()});
            if (!added) return added.error();
          } else {
            NewGoal goal{item.title, item.color, std::nullopt};
            if (item.activeDays && !item.activeDays->empty() && item.activeDays->size() < 7) {
              goal.activeDays = std::set<std::int64_t>(item.activeDays->begin(), item.activeDays->end());
            }
            auto added = records.addGoal(goal);
            if (!added) return added.error();
          }
        }
        return {};
      },
      identity);
}

}  // namespace pellory::phoneapp
