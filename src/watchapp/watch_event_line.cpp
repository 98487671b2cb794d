#include "watchapp/watch_event_line.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <sstream>
#include <vector>

#include "platform/ui/inspect.h"
#include "watchapp/watch_event_json.h"

namespace pellory::watchapp {

namespace {

std::vector<std::string> wordsOf(std::string_view line) {
  std::istringstream in{std::string(line)};
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

std::optional<double> number(const std::string& text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// A row or proposal number: a whole number from 1 that an int holds, however it was written ("01", "1.").
std::optional<int> ordinal(const std::string& text) {
  const auto value = number(text);
  if (!value || *value < 1 || *value != std::floor(*value) || *value > std::numeric_limits<int>::max())
    return std::nullopt;
  return static_cast<int>(*value);
}

base::Status needArguments(const std::vector<std::string>& words, std::size_t count, const char* usage) {
  if (words.size() != count + 1) return base::Error{std::string("expected \"") + usage + "\""};
  return base::Status::success();
}

// The text after the verb: the rest of the line, trimmed, or one double-quoted string.
base::Result<std::string> textArgument(std::string_view line, const std::string& verb) {
  std::string_view rest = line.substr(line.find(verb) + verb.size());
  const auto first = rest.find_first_not_of(" \t");
  const auto last = rest.find_last_not_of(" \t\r");
  if (first == std::string_view::npos) return base::Error{"expected \"" + verb + " TEXT\""};
  rest = rest.substr(first, last - first + 1);
  if (!rest.starts_with('"')) return std::string(rest);
  std::string text;
  for (std::size_t i = 1; i < rest.size(); ++i) {
    const char c = rest[i];
    if (c == '"') {
      if (i + 1 != rest.size()) return base::Error{"nothing may follow the quoted text"};
      return text;
    }
    if (c == '\\') {
      if (++i == rest.size() || (rest[i] != '"' && rest[i] != '\\')) {
        return base::Error{"in a quoted text only \\\" and \\\\ are escapes"};
      }
    }
    text += rest[i];
  }
  return base::Error{"the quoted text has no closing quote"};
}

// A spoken text, or a sound file when the argument is one unquoted word naming a .wav file.
Utterance utteranceOf(const std::string& argument, std::string_view line) {
  const bool quoted = line.find('"') != std::string_view::npos;
  if (!quoted && argument.find(' ') == std::string::npos && argument.ends_with(".wav")) return {"", argument};
  return {argument, ""};
}

base::Result<bool> ran(WatchEventHost& host, const std::string& json) {
  host.emit(json);
  return true;
}

base::Result<bool> ranOrFailed(WatchEventHost& host, const base::Status& status, const std::string& json) {
  if (!status) return status.error();
  return ran(host, json);
}

// As ranOrFailed, for the lines after which the phone has something to say about the voice.
base::Result<bool> ranAndHeard(WatchEventHost& host, const base::Status& status, const std::string& json) {
  base::Result<bool> outcome = ranOrFailed(host, status, json);
  if (outcome && host.hearPhone) host.hearPhone();
  return outcome;
}

base::Result<bool> runLine(std::string_view line, WatchEventHost& host) {
  const std::vector<std::string> words = wordsOf(line);
  if (words.empty() || words[0].starts_with('#')) return true;
  const std::string& verb = words[0];
  WatchScreen& screen = *host.screen;
  WatchRootView& root = *host.root;

  if (verb == "tap") {
    if (base::Status s = needArguments(words, 2, "tap X Y"); !s) return s.error();
    const auto x = number(words[1]), y = number(words[2]);
    if (!x || !y) return base::Error{"tap wants two numbers of screen points"};
    const bool handled = screen.tap({*x, *y});
    return ran(host,
               WatchEventJson("tap").number("x", *x).number("y", *y).boolean("handled", handled).line());
  }
  if (verb == "tap-row") {
    if (base::Status s = needArguments(words, 1, "tap-row N"); !s) return s.error();
    const auto row = ordinal(words[1]);
    if (!row) return base::Error{"tap-row wants a row number from 1"};
    return ranOrFailed(host, screen.tapRow(*row), WatchEventJson("tap-row").integer("row", *row).line());
  }
  if (verb == "swipe") {
    if (base::Status s = needArguments(words, 1, "swipe left|right"); !s) return s.error();
    if (words[1] != "left" && words[1] != "right") return base::Error{"swipe goes left or right"};
    // The pages run as the language does: right to left, the next page lies to the left, and a swipe to
    // the right brings it in.
    const bool leftToRight = screen.layoutDirection() == ui::LayoutDirection::LeftToRight;
    const bool moved = root.swipe((words[1] == "left") == leftToRight ? +1 : -1);
    return ran(host, WatchEventJson("swipe")
                         .text("direction", words[1])
                         .integer("page", root.selection())
                         .boolean("moved", moved)
                         .line());
  }
  if (verb == "tap-add" || verb == "alert-ok") {
    if (base::Status s = needArguments(words, 0, verb.c_str()); !s) return s.error();
    return ranOrFailed(host, verb == "tap-add" ? screen.tapAdd() : screen.alertOK(),
                       WatchEventJson(verb).line());
  }
  if (verb == "scroll") {
    if (base::Status s = needArguments(words, 1, "scroll DY"); !s) return s.error();
    const auto dy = number(words[1]);
    if (!dy) return base::Error{"scroll wants a number of points"};
    return ran(host, WatchEventJson("scroll").number("offset", screen.scroll(*dy)).line());
  }
  if (verb == "scene") {
    if (base::Status s = needArguments(words, 1, "scene active|inactive|background"); !s) return s.error();
    const auto phase = scenePhase(words[1]);
    if (!phase) return base::Error{"the scene is active, inactive or background"};
    root.setScenePhase(*phase);
    return ran(host, WatchEventJson("scene").text("phase", words[1]).line());
  }
  if (verb == "wait") {
    if (base::Status s = needArguments(words, 1, "wait SECONDS"); !s) return s.error();
    const auto seconds = number(words[1]);
    if (!seconds || *seconds < 0 || *seconds > 86400)
      return base::Error{"wait wants seconds from 0 to 86400"};
    host.wait(std::chrono::duration_cast<runloop::Duration>(std::chrono::duration<double>(*seconds)));
    return ran(host, WatchEventJson("wait").number("seconds", *seconds).line());
  }
  if (verb == "clock") {
    if (base::Status s = needArguments(words, 1, "clock ISO-8601"); !s) return s.error();
    return ranOrFailed(host, host.setClock(words[1]), WatchEventJson("clock").text("now", words[1]).line());
  }
  if (verb == "render") {
    if (base::Status s = needArguments(words, 1, "render FILE.png"); !s) return s.error();
    if (!words[1].ends_with(".png")) return base::Error{"render writes a .png file"};
    return ranOrFailed(host, host.render(screen.layout(), words[1]),
                       WatchEventJson("render").text("out", words[1]).line());
  }
  if (verb == "tree") {
    if (base::Status s = needArguments(words, 0, "tree"); !s) return s.error();
    return ran(host, WatchEventJson("tree").json("record", ui::dumpJSON(screen.layout())).line());
  }
  if (verb == "type" || verb == "speak") {
    const base::Result<std::string> text = textArgument(line, verb);
    if (!text) return text.error();
    if (verb == "type") {
      return ranOrFailed(host, screen.submitText(*text), WatchEventJson("type").text("text", *text).line());
    }
    if (!host.speak) return base::Error{"this watch has no voice to speak with"};
    const Utterance utterance = utteranceOf(*text, line);
    return ranAndHeard(host, host.speak(utterance),
                       utterance.soundFile.empty()
                           ? WatchEventJson("speak").text("text", utterance.text).line()
                           : WatchEventJson("speak").text("file", utterance.soundFile).line());
  }
  if (verb == "tap-mic" || verb == "tap-generate" || verb == "tap-add-all" || verb == "tap-close") {
    if (base::Status s = needArguments(words, 0, verb.c_str()); !s) return s.error();
    const std::string control = verb == "tap-mic"        ? "mic"
                                : verb == "tap-generate" ? "generate"
                                : verb == "tap-add-all"  ? "add all"
                                                         : "close";
    return ranAndHeard(host, screen.tapControl(control), WatchEventJson(verb).line());
  }
  if (verb == "delete-item") {
    if (base::Status s = needArguments(words, 1, "delete-item N"); !s) return s.error();
    const auto item = ordinal(words[1]);
    if (!item) return base::Error{"delete-item wants a proposal number from 1"};
    return ranOrFailed(host, screen.tapDeleteItem(*item),
                       WatchEventJson("delete-item").integer("item", *item).line());
  }
  if (verb == "quit") {
    if (base::Status s = needArguments(words, 0, "quit"); !s) return s.error();
    host.emit(WatchEventJson("quit").line());
    return false;
  }
  return base::Error{"unknown command " + jsonString(verb)};
}

}  // namespace

std::string shortenedForRefusal(std::string_view text, std::size_t characters) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A byte that does not continue a UTF-8 sequence starts a character.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && seen++ == characters)
      return std::string(text.substr(0, i)) + "…";
  }
  return std::string(text);
}

base::Result<bool> runWatchEventLine(std::string_view line, WatchEventHost& host) {
  if (line.size() > kMaximumEventLineBytes) {
    // Its beginning is enough to find it by: the message stays within the refusal's characters.
    return base::Error{"the line is longer than " + std::to_string(kMaximumEventLineBytes) +
                       " bytes, the most one may hold; it begins " +
                       shortenedForRefusal(jsonString(line.substr(0, 4 * kRefusalCharacters)), 100)};
  }
  // What the host says of an argument may quote it (a clock text, a file name): no refusal shows more of
  // the line than its first characters.
  base::Result<bool> outcome = runLine(line, host);
  if (!outcome) return base::Error{shortenedForRefusal(outcome.error().message)};
  return outcome;
}

}  // namespace pellory::watchapp
