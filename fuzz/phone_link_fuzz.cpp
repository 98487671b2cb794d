// What the watch sends the phone application, in every way it can: messages with and without a reply,
// identified messages (applied once, whatever comes again), user info, application contexts, audio
// chunks for its speech, files, with the watch coming and going. Nothing crashes, and the records and the
// snapshot the phone publishes still read.
#include <cstdint>
#include <cstdlib>
#include <fstream>

#include "fuzzed_dictionary.h"
#include "phoneapp/testing/phone_test_rig.h"
#include "wire/message_vocabulary.h"

namespace {

using namespace pellory;
namespace key = wire::key;

fuzzing::Vocabulary watchWords(const std::string& taskID, const std::string& goalID) {
  fuzzing::Vocabulary w;
  w.keys = {key::action,      key::objectID, key::dayKey,     key::aiText,
            key::aiItemsJSON, key::locale,   key::fileContent};
  for (const wire::Action action :
       {wire::Action::toggleTask, wire::Action::toggleGoalToday, wire::Action::toggleGoalDay,
        wire::Action::aiGenerate, wire::Action::aiAddAll, wire::Action::startSpeech, wire::Action::stopSpeech,
        wire::Action::transcript, wire::Action::requestSharable})
    w.texts.push_back(wire::text(action));
  for (const std::string& text :
       {taskID, goalID, std::string("2027-03-03"), std::string("2027-03-02"), std::string("2027-03-10"),
        std::string("en_US"), std::string("buy milk tomorrow and read every monday"),
        std::string(
            R"([{"id":"0b5c7e3a-1f2d-4c6b-9a8e-7d6c5b4a3f21","kind":"task","title":"Call mum",)"
            R"("color":"Color-5","note":null,"completionDay":757382400.5,"priority":1,"subtasks":[],)"
            R"("goal":0,"activeDays":[],"goalPeriodicity":0},{"id":"1b5c7e3a-1f2d-4c6b-9a8e-7d6c5b4a3f21",)"
            R"("kind":"habit","title":"Read","color":"Color-2","note":null,"completionDay":null,)"
            R"("priority":0,"subtasks":[],"goal":1,"activeDays":[2,4],"goalPeriodicity":1}])")})
    w.texts.push_back(text);
  return w;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider fuzz(data, size);
  phoneapp::testing::PhoneTestRig rig;
  const fuzzing::Vocabulary words = watchWords(rig.addTask("Buy milk"), rig.addGoal("Stretch"));
  rig.clock.settle();
  link::Session& watch = rig.pair.watch();
  for (int step = 0; step < 24 && fuzz.remaining_bytes() > 0; ++step) {
    switch (fuzz.ConsumeIntegralInRange(0, 6)) {
      case 0:
        fuzzing::sendFuzzedDictionary(fuzz, watch, words);
        break;
      case 1:
        // Identified: what a fallback may bring again is applied once.
        watch.sendMessage(
            fuzzing::fuzzedDictionary(fuzz, words), nullptr, [](const link::LinkError&) {},
            "tick-" + std::to_string(fuzz.ConsumeIntegralInRange(0, 3)));
        break;
      case 2:
        watch.sendMessageData(link::Data{fuzz.ConsumeRandomLengthString(8192)}, nullptr, nullptr);
        break;
      case 3:
        watch.sendMessageData(
            link::Data{fuzz.ConsumeRandomLengthString(64)}, [](const link::Data&) {},
            [](const link::LinkError&) {});
        break;
      case 4: {
        const std::filesystem::path file = rig.folder.path() / "sent";
        std::ofstream(file, std::ios::binary | std::ios::trunc) << fuzzing::fuzzedText(fuzz, words);
        (void)watch.transferFile(file, fuzzing::fuzzedDictionary(fuzz, words));
        break;
      }
      case 5:
        rig.pair.setReachable(fuzz.ConsumeBool());
        break;
      default:
        rig.clock.advance(std::chrono::milliseconds(fuzz.ConsumeIntegralInRange(0, 120000)));
        break;
    }
    rig.clock.settle();
  }
  if (!rig.stored() || !rig.records->snapshot({})) std::abort();
  return 0;
}
