#pragma once

#include <istream>
#include <memory>
#include <optional>
#include <string>

#include "platform/runloop/task_queue.h"

namespace pellory::cli {

// A process's standard input, a line at a time, read on a thread of its own so that the main queue
// keeps running while the next line is awaited: what the app scheduled (a tick sent half a second
// after it was made, a shake coming to rest) happens when it is due, not when the next line comes.
// Lines are read as readBoundedLine reads them, up to the longest event line and one byte more. Used on the
// thread that runs the queue; the queue's clock must be a real-time one.
class ConcurrentLineReader {
 public:
  // `input` must outlive the process (standard input): a read in progress when the reader is
  // destroyed ends with the process.
  ConcurrentLineReader(std::istream& input, runloop::TaskQueue& queue);
  ~ConcurrentLineReader();
  ConcurrentLineReader(const ConcurrentLineReader&) = delete;
  ConcurrentLineReader& operator=(const ConcurrentLineReader&) = delete;

  // The next line, running the queue until it comes; nothing once the input has ended.
  std::optional<std::string> next();

 private:
  struct Inbox;
  std::shared_ptr<Inbox> inbox_;
  runloop::TaskQueue& queue_;
};

}  // namespace pellory::cli
