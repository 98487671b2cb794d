#pragma once

#include <memory>
#include <string>
#include <vector>

#include "appmodel/pellory_model.h"
#include "daymodel/snapshot_json.h"
#include "daymodel/stored_snapshot.h"
#include "phoneapp/ai_service.h"
#include "phoneapp/phone_application.h"
#include "phoneapp/phone_data_store.h"
#include "phoneapp/phone_records.h"
#include "platform/base/test_folder.h"
#include "platform/calendar/fixed_wall_clock.h"
#include "platform/link/in_process_pair.h"
#include "platform/link/recording_delegate.h"
#include "platform/runloop/clock.h"
#include "platform/storage/memory_key_value_suite.h"
#include "platform/storage/persistent_container.h"

namespace pellory::phoneapp::testing {

// A recogniser twin: every 1,600 samples (0.1 s) reveal one more of its words; finish gives them all.
class ScriptedRecognizer final : public SpeechRecognizer {
 public:
  explicit ScriptedRecognizer(std::vector<std::string> words) : words_(std::move(words)) {}
  base::Result<std::unique_ptr<SpeechRecognition>> startSession() override {
    return std::unique_ptr<SpeechRecognition>(std::make_unique<Session>(words_));
  }

 private:
  class Session final : public SpeechRecognition {
   public:
    explicit Session(std::vector<std::string> words) : words_(std::move(words)) {}
    std::string accept(std::span<const float> samples) override {
      heard_ += samples.size();
      return textOf(std::min(words_.size(), heard_ / 1600));
    }
    std::string finish() override { return textOf(words_.size()); }

   private:
    std::string textOf(std::size_t count) const {
      std::string text;
      for (std::size_t i = 0; i < count; ++i) text += (i ? " " : "") + words_[i];
      return text;
    }
    std::vector<std::string> words_;
    std::size_t heard_ = 0;
  };
  std::vector<std::string> words_;
};

// The phone application on a manual clock: records in a real store of the "Pellory" model in a fresh
// folder, the app group in memory, the watch at the other end of an in-process link with a recording
// delegate. Wednesday 3 March 2027, 15:30 in Berlin.
struct PhoneTestRig {
  base::TestFolder folder;
  runloop::ManualClock clock;
  link::InProcessPair pair{clock, folder.path()};
  std::shared_ptr<calendar::FixedWallClock> wallClock = std::make_shared<calendar::FixedWallClock>(
      calendar::Instant{std::chrono::sys_days{std::chrono::year(2027) / 3 / 3} + std::chrono::hours(14) +
                        std::chrono::minutes(30)});
  calendar::DeviceCalendar calendar{calendar::CalendarSettings{"Europe/Berlin", "en_US", "gregorian"},
                                    wallClock};
  storage::PersistentContainer container{"Pellory", appmodel::pelloryModel(), folder.path()};
  storage::InMemoryKeyValueSuite appGroup;
  std::unique_ptr<PhoneRecords> records;
  std::unique_ptr<PhoneDataStore> data;
  AIService ai{calendar};
  std::vector<std::string> log;
  int widgetReloads = 0;
  link::RecordingDelegate watch;
  std::unique_ptr<PhoneApplication> app;
  PhoneApplication::OpenRecognizer openRecognizer = [] {
    return base::Result<std::unique_ptr<SpeechRecognizer>>(std::unique_ptr<SpeechRecognizer>(
        std::make_unique<ScriptedRecognizer>(std::vector<std::string>{"buy", "milk", "tomorrow"})));
  };

  explicit PhoneTestRig(AIAnswerMode aiMode = AIAnswerMode::proposals) {
    container.loadPersistentStores([](const auto&, const auto&) {});
    records = std::make_unique<PhoneRecords>(container.viewContext(), calendar);
    data = std::make_unique<PhoneDataStore>(*records, appGroup);
    data->addListener([this](const Publication&) { ++widgetReloads; });
    app = std::make_unique<PhoneApplication>(PhoneApplication::Environment{
        data.get(), &pair.phone(), &pair.linkQueue(link::Role::phone), &ai, aiMode,
        [this] { return openRecognizer(); }, [this](const std::string& line) { log.push_back(line); },
        folder.path() / "tmp"});
    pair.phone().setDelegate(app.get());
    pair.watch().setDelegate(&watch);
    pair.phone().activate();
    pair.watch().activate();
    clock.settle();
  }

  std::string addTask(const std::string& title) {
    std::string id;
    auto published = data->commit([&](PhoneRecords& r) -> base::Status {
      auto added = r.addTask({title, "Color-1", calendar.now()});
      if (!added) return added.error();
      id = *added;
      return {};
    });
    return id;
  }
  std::string addGoal(const std::string& title) {
    std::string id;
    auto published = data->commit([&](PhoneRecords& r) -> base::Status {
      auto added = r.addGoal({title, "Color-2", std::nullopt});
      if (!added) return added.error();
      id = *added;
      return {};
    });
    return id;
  }

  // The snapshot in the app group (the empty one when nothing is stored), or why it does not read.
  base::Result<daymodel::WidgetSharable> stored() const {
    return daymodel::readStoredWidgetSharable(appGroup);
  }
  daymodel::WidgetSharable published() const { return records->snapshot({}).value(); }
  // What a widget tap does: the stored snapshot, changed and marked. When the stored snapshot does not
  // read, nothing is changed and the error says why.
  base::Status tap(const std::function<void(daymodel::WidgetSharable&)>& change) {
    base::Result<daymodel::WidgetSharable> snapshot = stored();
    if (!snapshot) return snapshot.error();
    change(*snapshot);
    snapshot->needUpdateCoredata = true;
    return appGroup.write(daymodel::kWidgetSharableDataKey,
                          storage::StoredValue::data(daymodel::encodeWidgetSharable(*snapshot)));
  }
  // The watch's received lines that carry a snapshot, as "<how> tasks=<done flags> goals=<done keys>".
  std::vector<std::string> watchLines() const { return watch.lines(); }
};

}  // namespace pellory::phoneapp::testing
