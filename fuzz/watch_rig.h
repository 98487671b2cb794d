#pragma once

// The watch app of the view tests (watchapp_testing.h) as a fuzzer drives it: the event vocabulary's host
// in virtual time, with no voice and no drawing, that checks every line the app emits is one JSON object.

#include <rapidjson/document.h>

#include <cstdlib>
#include <string>

#include "platform/calendar/instant_text.h"
#include "watchapp/watch_event_line.h"
#include "watchapp/watchapp_testing.h"

namespace pellory::fuzzing {

inline watchapp::WatchEventHost watchEventHost(watchapp::testing::TestWatchApp& watch) {
  return watchapp::WatchEventHost{
      watch.screen.get(),
      &watch.app->scene(),
      [&watch](runloop::Duration d) { watch.clock.advance(d); },
      [&watch](std::string_view text) -> base::Status {
        const base::Result<calendar::Instant> instant = calendar::parseInstant(text);
        if (!instant) return instant.error();
        watch.wall->set(*instant);
        return {};
      },
      [](const ui::LayoutRecord&, const std::string&) { return base::Status::success(); },
      [](const std::string& json) {
        rapidjson::Document line;
        line.Parse(json.c_str(), json.size());
        if (line.HasParseError() || !line.IsObject() || json.find('\n') != std::string::npos) std::abort();
      },
      [](const watchapp::Utterance&) { return base::Status(base::Error{"this watch has no voice"}); },
      [&watch] { watch.clock.settle(); }};
}

}  // namespace pellory::fuzzing
