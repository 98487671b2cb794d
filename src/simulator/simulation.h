#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/result.h"
#include "platform/process/child_process.h"
#include "simulator/device_controls.h"
#include "simulator/event_hub.h"
#include "simulator/page_json.h"
#include "simulator/redraw_queue.h"
#include "simulator/surfaces.h"

namespace pellory::simulator {

// The simulated couple as one running thing: the phone application stand-in (`pellory phone serve`),
// the watch app (`pellory watch run`, fed lines on its standard input) and every widget surface, each
// drawn by one run of its extension process as the platform would start it. Whatever the devices do is
// published to the hub as page events: new pictures (with the texts they show), the watch app's and
// the phone's log lines, reloads, the controls.
//
// Pictures are redrawn when the device's widget centre reloads its timelines (the reload generation
// file changes), at once after a tap on a widget (the tapped one by the tap's own run of the host, the
// others after it), when the controls change and
// after every watch event; the redraws run on threads of their own. Thread-safe; the page server calls in
// from its worker threads.
class Simulation {
 public:
  struct Options {
    std::filesystem::path program;  // the `pellory` executable
    // The widget hosts that draw the phone's widgets and the watch's complications, as each device's
    // platform runs its own.
    std::filesystem::path phoneWidgetHost;
    std::filesystem::path watchWidgetHost;
    std::filesystem::path dataDir;
    std::filesystem::path pictureDir;  // where the drawn pictures go (a private folder of the run)
    DeviceControls controls;
    bool startWatch = true;
  };

  // Starts the phone and the watch and draws everything once. Fails when a device does not start.
  static base::Result<std::unique_ptr<Simulation>> start(Options options, EventHub& hub);
  // Stops the drawing (see beginStopping), then the watch app and the phone, each with a bounded grace.
  ~Simulation();

  // The run is ending: drawings in flight are cancelled and none starts any more, so that whatever waits for
  // one (a page request, the destructor) ends soon. Taps and phone commands still finish: they write.
  void beginStopping();

  // Taps the widget at the point (in points from its top-leading corner), as `pellory widget tap` does:
  // the intent that the widget's layout has there runs. Fails when the widget is unknown or nothing
  // tappable is there (nothing changes then).
  base::Result<std::string> tapWidget(const std::string& surfaceID, double x, double y);
  // What became of a line handed to the watch app.
  struct WatchInputOutcome {
    enum class Kind { ran, refused, notTaken };
    Kind kind = Kind::ran;
    std::string message;  // why it was refused (the watch app's own words when it refused it) or not taken
  };
  // Hands one line of the watch app's event vocabulary to it and waits (up to 10 s) until the app has run
  // it. Only the input events a person makes are taken (tap, swipe, scroll, the add and close buttons, the
  // alert, scene changes, the creation screen's): any other line is refused here, and a line the app
  // refuses (a malformed one, a row that is not there) is refused with the app's message. Not taken when
  // the app is not running or does not answer in time.
  WatchInputOutcome watchInput(const std::string& line);
  // The phone application stand-in's own commands: add a task or goal, tick one.
  base::Result<std::string> phoneCommand(const std::vector<std::string>& arguments);
  base::Status changeControls(const DeviceControls& controls);

  DeviceControls controls() const;
  // Every surface's latest picture, and the phone's records, as page events (what a new page gets first).
  std::vector<PageEvent> currentState() const;
  // The PNG of a surface, as last drawn.
  std::optional<std::string> picture(const std::string& surfaceID) const;

 private:
  Simulation(Options options, EventHub& hub);
  base::Status startPhone();
  void stopPhone();
  base::Status startWatch();
  // Every phone widget but the one drawn already, if any; then the phone's records.
  void redrawPhoneSurfaces(const std::optional<std::string>& drawn);
  void redrawComplications();
  void redrawWatch();
  void publishRecords();
  // One run of the phone's widget host for the widgets, each published as soon as its run is done.
  void drawPhoneWidgets(const std::vector<const Surface*>& surfaces);
  // Runs a widget host's draw (the host and its command line) and publishes each widget it drew on its
  // surface, the one `surfaceOf` finds; `what` names them in the log when the run fails.
  void drawWidgets(const std::filesystem::path& host, const std::vector<std::string>& draw,
                   const std::string& what,
                   const std::function<const Surface*(const DrawnWidget&)>& surfaceOf);
  void publishPicture(const Surface& surface, const std::filesystem::path& file, const TreeSummary& tree);
  std::filesystem::path phoneGeneration() const;
  std::filesystem::path watchGeneration() const;
  // Redraws the phone's widgets (but `drawn`) when its reload generation changed; `afterTap` when a tap
  // asks, which the reloads seen while taps run are left to.
  void noticePhoneReload(const std::optional<std::string>& drawn, bool afterTap);
  void noticeComplicationsReload();
  void log(const std::string& source, const std::string& text);
  void onWatchLine(const std::string& line);
  // Writes the line to the watch app; its number as the app counts its lines (from 1), or nothing when it
  // could not be written. The app's refusal of an `awaited` line is kept until awaitWatchLine takes it.
  std::optional<int> sendToWatch(const std::string& line, bool awaited = false);
  // Waits until the watch app has run the awaited line (a "tree" written after it has come): the app's
  // refusal of it, if it refused it; an error when the app ended or did not get that far in time.
  base::Result<std::optional<std::string>> awaitWatchLine(int line);
  void watchReloads();
  std::vector<std::string> commandArguments(std::vector<std::string> command) const;

  Options options_;
  EventHub& hub_;
  mutable std::mutex mutex_;  // controls_, pictures_, events_
  std::map<std::string, std::string> pictures_;
  std::map<std::string, PageEvent> lastEvents_;
  std::map<std::string, TreeSummary> lastTrees_;  // what the next picture's motions start from
  // The watch's views changed in an animation since its screen was last laid out: its next tree plays.
  bool watchChangeAnimated_ = false;
  // A redraw of the watch was asked for and its picture has not come yet: a view change is in it.
  bool watchRedrawPending_ = false;
  std::unique_ptr<process::RunningChild> phone_;
  std::unique_ptr<process::RunningChild> watch_;
  std::mutex watchWriting_;  // one line at a time, so that the lines are numbered in the order written
  int watchLinesWritten_ = 0;
  std::mutex watchAnswers_;  // the three below
  std::condition_variable watchAnswered_;
  std::deque<int> treeLines_;  // the numbers of the "tree" lines written whose tree has not come
  int watchLinesRun_ = 0;      // every line up to this one has run
  std::map<int, std::optional<std::string>> awaitedLines_;  // the lines waited for, with their refusal
  std::mutex devices_;  // one change of the controls at a time: it may stop and start the phone
  process::Cancellation drawingsCancelled_;
  std::unique_ptr<RedrawQueue> phoneRedraws_;
  std::unique_ptr<RedrawQueue> complicationRedraws_;
  // The reload generations last seen, and the taps running. Under mutex_.
  std::optional<std::string> phoneGenerationSeen_;
  std::optional<std::string> watchGenerationSeen_;
  int tapsRunning_ = 0;
  std::thread reloadWatcher_;
  int renderCount_ = 0;  // under mutex_, as the three above
  // The surface's event for a new tree, with the motions from its previous one when `plays`. Under mutex_.
  PageEvent surfaceEvent(const Surface& surface, const TreeSummary& tree, bool plays);
};

}  // namespace pellory::simulator
