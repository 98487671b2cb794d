#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/base/result.h"
#include "platform/runloop/clock.h"
#include "watchapp/watch_screen.h"

namespace pellory::watchapp {

// What the wearer says into the watch: a text spoken by the host's voice, or a sound file.
struct Utterance {
  std::string text;
  std::string soundFile;
};

// What a host of the watch app provides to the event vocabulary besides the screen: time, the wall
// clock, drawing, the microphone, and where each line's outcome goes.
struct WatchEventHost {
  WatchScreen* screen = nullptr;
  WatchRootView* root = nullptr;
  std::function<void(runloop::Duration)> wait;  // lets the app run that long (virtual or real)
  std::function<base::Status(std::string_view iso8601)> setClock;  // moves the watch's wall clock
  std::function<base::Status(const ui::LayoutRecord&, const std::string& file)> render;  // draws the screen
  std::function<void(const std::string& jsonLine)> emit;  // one JSON object per call
  // Lets the microphone hear the utterance (absent: this host has no voice, and speak fails).
  std::function<base::Status(const Utterance&)> speak;
  // Called after a line that streams the voice or may end its streaming (speak, tap-mic, tap-generate,
  // tap-close), so that the host can let in what the phone answers to it before the next line.
  std::function<void()> hearPhone;
};

// The longest line the vocabulary takes, in bytes; a host reads no more of a line than one byte beyond it.
inline constexpr std::size_t kMaximumEventLineBytes = 64 * 1024;
// The most characters of a line, or of anything taken from one, that a refusal shows.
inline constexpr std::size_t kRefusalCharacters = 200;
// The text cut after its first `characters` characters (whole UTF-8 sequences), with "…" after it when
// something was cut.
std::string shortenedForRefusal(std::string_view text, std::size_t characters = kRefusalCharacters);

// Runs one line of the watch's event vocabulary on the calling thread, which must be the app's main
// thread:
//   tap X Y            a tap at screen point (X, Y)          tap-row N     the n-th row of the page (from 1)
//   swipe left|right   to the next (left) or previous page  tap-add       the add button
//   alert-ok           the alert's OK button                 scroll DY     the page by DY points
//   scene active|inactive|background                          wait SECONDS  let time pass
//   clock ISO-8601     set the watch's wall clock            render FILE.png   draw the screen
//   tree               the laid-out screen as JSON           quit          end the run
// and on the AI creation screen:
//   speak "TEXT"       the microphone hears TEXT spoken       speak FILE.wav    … or the sound file
//   type "TEXT"        TEXT submitted through the text input  tap-mic       the microphone button
//   tap-generate       the Generate button                    delete-item N the n-th proposal's delete (from
//   1) tap-add-all        the "Add all" button                   tap-close     the close button
// A TEXT is the rest of the line, or one double-quoted string in which \" and \\ stand for " and \.
// A swipe to the left brings the next page, or under a right-to-left language the previous one, as the
// pages run the way the language does. Blank lines and lines starting with "#" do nothing. Emits one JSON
// line for what the line did
// ({"event": "tap", "x": 20, "y": 80, "handled": true}); the app's own effects (haptics, messages,
// snapshots) are the host's to report. Returns false for quit, true to go on, or an base::Error saying what
// is wrong with the line (longer than kMaximumEventLineBytes, an unknown word, a missing or malformed
// argument) or why it could not be done, in at most kRefusalCharacters characters; nothing has happened
// then.
base::Result<bool> runWatchEventLine(std::string_view line, WatchEventHost& host);

}  // namespace pellory::watchapp
