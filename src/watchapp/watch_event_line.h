#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/base/result.h"
#include "platform/runloop/clock.h"
#include "watchapp/watch_screen.h"

namespace pellory::watchapp {

// What a host of the watch app provides to the event vocabulary besides the screen: time, the wall
// clock, drawing, and where each line's outcome goes.
struct WatchEventHost {
  WatchScreen* screen = nullptr;
  WatchRootView* root = nullptr;
  std::function<void(runloop::Duration)> wait;  // lets the app run that long (virtual or real)
  std::function<base::Status(std::string_view iso8601)> setClock;  // moves the watch's wall clock
  std::function<base::Status(const ui::LayoutRecord&, const std::string& file)> render;  // draws the screen
  std::function<void(const std::string& jsonLine)> emit;  // one JSON object per call
};

// Runs one line of the watch's event vocabulary on the calling thread, which must be the app's main
// thread:
//   tap X Y            a tap at screen point (X, Y)          tap-row N     the n-th row of the page (from 1)
//   swipe left|right   to the next (left) or previous page  tap-add       the add button
//   alert-ok           the alert's OK button                 scroll DY     the page by DY points
//   scene active|inactive|background                          wait SECONDS  let time pass
//   clock ISO-8601     set the watch's wall clock            render FILE.png   draw the screen
//   tree               the laid-out screen as JSON           quit          end the run
// Blank lines and lines starting with "#" do nothing. Emits one JSON line for what the line did
// ({"event": "tap", "x": 20, "y": 80, "handled": true}); the app's own effects (haptics, messages,
// snapshots) are the host's to report. Returns false for quit, true to go on, or an Error saying what
// is wrong with the line (unknown word, missing or malformed argument) or why it could not be done;
// nothing has happened then.
base::Result<bool> runWatchEventLine(std::string_view line, WatchEventHost& host);

}  // namespace pellory::watchapp
