// What the phone sends the watch app, in every way it can: messages with and without a reply, user info,
// application contexts, snapshot files, and replies to what the watch asked (its snapshot requests, its
// AI creation flow's speech and generation), between the wearer's own events and the phone coming and
// going. Nothing crashes, every line the app emits is one JSON object, and the snapshot the app keeps
// still reads.
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <fstream>

#include "daymodel/stored_snapshot.h"
#include "fuzzed_dictionary.h"
#include "platform/base/test_folder.h"
#include "watch_rig.h"
#include "wire/message_vocabulary.h"

namespace {

using namespace pellory;
namespace key = wire::key;

// The phone's end: it keeps every message that wants a reply, for the input to answer (or drop).
struct AnsweringPhone final : link::SessionDelegate {
  std::deque<link::MessageResponder> waiting;
  void didReceiveMessageWithReply(const link::Dictionary&, link::MessageResponder reply) override {
    waiting.push_back(std::move(reply));
    if (waiting.size() > 16) waiting.pop_front();
  }
};

const fuzzing::Vocabulary& phoneWords() {
  static const fuzzing::Vocabulary words = [] {
    fuzzing::Vocabulary w;
    w.keys = {key::action,      key::widgetSharablePayload, key::transcript, key::isFinal,
              key::fileContent, key::aiResultJSON,          key::aiError,    key::speechReady,
              key::speechError, key::speechStopped,         key::error,      key::objectID,
              key::dayKey};
    for (const wire::Action action :
         {wire::Action::toggleTask, wire::Action::toggleGoalToday, wire::Action::toggleGoalDay,
          wire::Action::aiGenerate, wire::Action::aiAddAll, wire::Action::startSpeech,
          wire::Action::stopSpeech, wire::Action::transcript, wire::Action::requestSharable})
      w.texts.push_back(wire::text(action));
    w.texts.push_back(key::widgetSharablePayload);
    w.texts.push_back(
        daymodel::encodeWidgetSharable(watchapp::testing::snapshotOf("T1+ T4 G1{2025-03-05} G3")));
    w.texts.push_back(daymodel::encodeWidgetSharable(watchapp::testing::snapshotOf("")));
    w.texts.push_back(
        R"({"items":[{"id":"0b5c7e3a-1f2d-4c6b-9a8e-7d6c5b4a3f21","kind":"task","title":"Call mum","color":"Color-5",)"
        R"("note":null,"completionDay":757382400.5,"priority":1,"subtasks":["a"],"goal":0,"activeDays":[1,7],)"
        R"("goalPeriodicity":0}]})");
    w.texts.push_back(R"({"items":[],"failure":"rateLimit"})");
    for (const char* text : {"T1", "G1", "2025-03-05", "2025-03-04", "call mum tomorrow", "en_US"})
      w.texts.push_back(text);
    return w;
  }();
  return words;
}

constexpr const char* kWearersLines[] = {"tap-row 1",        "tap-row 4",    "swipe left",  "swipe right",
                                         "scene background", "scene active", "tap-add",     "tap-mic",
                                         "type call mum",    "tap-generate", "tap-add-all", "delete-item 1",
                                         "tap-close",        "alert-ok",     "wait 1"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const base::TestFolder folder;
  FuzzedDataProvider fuzz(data, size);
  watchapp::testing::TestWatchApp watch(watchapp::testing::snapshotOf("T1 T2+ G1{2025-03-04} G2"));
  AnsweringPhone phone;
  watch.pair.phone().setDelegate(&phone);
  watchapp::WatchEventHost host = fuzzing::watchEventHost(watch);
  const fuzzing::Vocabulary& words = phoneWords();
  for (int step = 0; step < 24 && fuzz.remaining_bytes() > 0; ++step) {
    link::Session& from = watch.pair.phone();
    switch (fuzz.ConsumeIntegralInRange(0, 5)) {
      case 0:
        fuzzing::sendFuzzedDictionary(fuzz, from, words);
        break;
      case 1: {
        // A file as the watch's session hands it over: the snapshot, or anything else.
        const std::filesystem::path file = folder.path() / "received";
        std::ofstream(file, std::ios::binary | std::ios::trunc) << fuzzing::fuzzedText(fuzz, words);
        link::Dictionary metadata = fuzzing::fuzzedDictionary(fuzz, words);
        if (fuzz.ConsumeBool()) metadata.insert_or_assign(key::fileContent, key::widgetSharablePayload);
        watch.session->didReceiveFile(link::SessionFile{file, metadata});
        break;
      }
      case 2:
        if (!phone.waiting.empty()) {
          if (fuzz.ConsumeIntegralInRange(0, 3) == 0) {
            phone.waiting.pop_front();  // dropped unanswered
          } else {
            phone.waiting.front()(fuzzing::fuzzedDictionary(fuzz, words));
            phone.waiting.pop_front();
          }
        }
        break;
      case 3:
        (void)watchapp::runWatchEventLine(fuzz.PickValueInArray(kWearersLines), host);
        break;
      case 4:
        watch.pair.setReachable(fuzz.ConsumeBool());
        break;
      default:
        watch.clock.advance(std::chrono::milliseconds(fuzz.ConsumeIntegralInRange(0, 120000)));
        break;
    }
    watch.clock.settle();
  }
  phone.waiting.clear();
  watch.pair.phone().setDelegate(nullptr);
  if (!daymodel::readStoredWidgetSharable(*watch.suite)) std::abort();
  return 0;
}
