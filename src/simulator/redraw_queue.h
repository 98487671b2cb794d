#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace pellory::simulator {

// Redraws of one set of surfaces, run one at a time on a thread of its own. Whoever asks does not wait:
// asks that come while a redraw runs are gathered into one more redraw after it. An ask may name a surface
// that is drawn already (a tap drew its own widget); the redraw leaves it out unless another ask gathered
// into it wants every surface. Safe from any thread.
class RedrawQueue {
 public:
  // `redraw` is called with the surface it may leave out, if any.
  using Redraw = std::function<void(const std::optional<std::string>& drawn)>;
  explicit RedrawQueue(Redraw redraw);
  // Stops (see stop()).
  ~RedrawQueue();
  RedrawQueue(const RedrawQueue&) = delete;
  RedrawQueue& operator=(const RedrawQueue&) = delete;

  void ask(const std::optional<std::string>& drawn = std::nullopt);
  // Asks and waits until a redraw that takes the ask has ended (at once when stopped).
  void askAndWait();
  // Runs the work on the calling thread while no redraw runs: what it draws is never followed by an older
  // picture from a redraw that began before it.
  void runBetweenRedraws(const std::function<void()>& work);
  // Takes no more asks and waits for the redraw that runs, if one does; one that was asked for and has not
  // started does not run.
  void stop();

 private:
  void askLocked(const std::optional<std::string>& drawn);
  void run();

  Redraw redraw_;
  std::mutex drawing_;  // held by each redraw and by runBetweenRedraws' work
  std::mutex mutex_;    // the members below
  std::condition_variable asked_;
  std::condition_variable ended_;
  bool pending_ = false;
  std::optional<std::string> drawn_;
  bool stopped_ = false;
  std::uint64_t started_ = 0;
  std::uint64_t finished_ = 0;
  std::thread thread_;
};

}  // namespace pellory::simulator
