#pragma once

#include <optional>
#include <string_view>

// The vocabulary of the messages between the watch and the phone: the keys of their dictionaries and the
// values of the "action" key. Both ends spell every key from here.
namespace pellory::wire {

namespace key {

// In the watch's messages.
inline constexpr char action[] = "action";            // what the message asks: the text of an Action
inline constexpr char objectID[] = "objectID";        // the task or goal a toggle is about
inline constexpr char dayKey[] = "dayKey";            // the day a goal toggle is about, "yyyy-MM-dd"
inline constexpr char aiText[] = "aiText";            // the request of an aiGenerate
inline constexpr char aiItemsJSON[] = "aiItemsJSON";  // data: the items of an aiAddAll, a JSON array
inline constexpr char locale[] = "locale";            // the watch's locale identifier, with startSpeech

// In the phone's messages (the snapshot also in the reply to requestSharable).
inline constexpr char widgetSharablePayload[] = "widgetSharablePayload";  // data: the snapshot's JSON
inline constexpr char transcript[] = "transcript";                        // the text heard so far
inline constexpr char isFinal[] = "isFinal";                              // whether the transcript is whole
// In the metadata of a file the phone sends, and in an application context that stands for one: what
// the file holds, "widgetSharablePayload" (a snapshot's JSON, too large for a message).
inline constexpr char fileContent[] = "fileContent";

// In the phone's replies.
inline constexpr char aiResultJSON[] = "aiResultJSON";    // data: the WatchAIResult of an aiGenerate
inline constexpr char aiError[] = "aiError";              // why the AI service gave no result
inline constexpr char speechReady[] = "speechReady";      // true when the recognition has started
inline constexpr char speechError[] = "speechError";      // why the recognition did not start
inline constexpr char speechStopped[] = "speechStopped";  // true: the stop was taken
inline constexpr char error[] = "error";                  // why a message was not understood

}  // namespace key

// The values of the "action" key.
enum class Action {
  toggleTask,
  toggleGoalToday,
  toggleGoalDay,
  aiGenerate,
  aiAddAll,
  startSpeech,
  stopSpeech,
  transcript,
  requestSharable,
};

// The action's name on the wire: "toggleTask", "toggleGoalToday", … (the enumerator's own name).
const char* text(Action action);
// Exact, case-sensitive match of a name; nullopt for any other text.
std::optional<Action> actionNamed(std::string_view text);

}  // namespace pellory::wire
