// What reaches the simulator from outside, any bytes: a request's head as the page's connections read it,
// the body of every route, and the lines the watch app prints. Nothing crashes; whatever a body reader
// takes for a phone command is made of plain arguments (no option, no second line); a line the page may
// send the watch is one of the wearer's events; and what the page is sent of any watch line is JSON.
#include <rapidjson/document.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "simulator/page_json.h"
#include "simulator/page_requests.h"
#include "simulator/request_head.h"
#include "simulator/watch_input.h"

namespace {

using namespace pellory::simulator;

void check(bool holds) {
  if (!holds) std::abort();
}

bool isJson(const std::string& text) {
  rapidjson::Document document;
  document.Parse(text.c_str(), text.size());
  return !document.HasParseError();
}

// After the verb and its words (the type and title of an addition, the ID of a tick), options and their
// values alternate; no value may pass for an option or a second line.
void checkCommand(const std::vector<std::string>& command, std::size_t words) {
  check(command.size() >= words && (command.size() - words) % 2 == 0);
  for (std::size_t i = 1; i < command.size(); ++i) {
    const std::string& argument = command[i];
    const bool option = i >= words && (i - words) % 2 == 0;
    check(!argument.empty() && argument.find_first_of("\r\n") == std::string::npos);
    check(option == argument.starts_with("--"));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  if (const auto length = requestHeadLength(text)) {
    check(*length <= text.size() && text.substr(0, *length).ends_with("\r\n\r\n"));
    if (const auto head = readRequestHead(text.substr(0, *length))) {
      check(!head->method.empty() && !head->target.empty());
      (void)head->field("X-Pellory-Token");
      (void)head->queryParameter("token");
      (void)head->announcesBody();
      (void)head->asksToClose();
    }
  }

  (void)readWidgetTap(text);
  if (const auto addition = readPhoneAddition(text)) {
    check(addition->at(0) == "add" && (addition->at(1) == "task" || addition->at(1) == "goal"));
    checkCommand(*addition, 3);
  }
  if (const auto tick = readPhoneTick(text)) {
    check(tick->at(0) == "tick");
    checkCommand(*tick, 2);
  }
  if (const auto changed = readControlsChange(DeviceControls{}, text)) {
    check(changed->appearance == "light" || changed->appearance == "dark");
    check(std::find(offeredLocales().begin(), offeredLocales().end(), changed->locale) !=
          offeredLocales().end());
  }
  if (const auto line = readWatchInputLine(text); line && checkWatchInput(*line)) {
    check(line->find_first_of("\r\n") == std::string::npos);
    const std::string verb = line->substr(0, line->find_first_of(" \t"));
    static constexpr std::array<std::string_view, 6> kHostEvents = {"render", "speak", "quit",
                                                                    "clock",  "wait",  "tree"};
    check(std::find(kHostEvents.begin(), kHostEvents.end(), verb) == kHostEvents.end());
  }

  // A line of the watch app's (its output is cut into lines at "\n"): the page gets it as one event, its
  // data one line of JSON.
  if (text.find('\n') == std::string_view::npos) {
    const std::string line(text);
    (void)summarizeTree(line);
    (void)readDrawnWidget(line);
    // A line break inside the data would end the event there.
    const auto isOneEvent = [](const std::string& json) {
      return isJson(json) && json.find_first_of("\r\n") == std::string::npos;
    };
    if (readWatchOutput(line)) check(isOneEvent(watchLogEventJson(line)));
    check(isOneEvent(logEventJson("watch", line)));
  }
  return 0;
}
