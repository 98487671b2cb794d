// The watch app and the phone stand-in as processes on one data folder, the watch app killed (SIGKILL)
// where a tick is most fragile: within its half second, with the phone away, across relaunches. Every
// tick the user saw reaches the phone once, a relaunch shows what the user last did, and the phone ends
// as the watch last showed. The soak runs PELLORY_TICK_SOAK_ROUNDS rounds (6 unless set) and prints its
// figures.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <random>
#include <thread>

#include "daymodel/snapshot_json.h"
#include "platform/base/test_bounds.h"
#include "platform/base/test_folder.h"
#include "platform/process/child_process.h"

namespace pellory::cli {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const char* kToday = "2025-03-05";

// `pellory ARGUMENTS` on the data folder, with the device settings every run of these tests shares (but
// for the snapshot commands, which keep no clock).
std::vector<std::string> on(const fs::path& dir, std::vector<std::string> arguments) {
  const bool clock = arguments.front() != "snapshot";
  arguments.insert(arguments.end(), {"--data-dir", dir.string()});
  if (clock)
    arguments.insert(arguments.end(),
                     {"--now", "2025-03-05T09:30:00Z", "--time-zone", "UTC", "--locale", "en_US"});
  return arguments;
}

process::FinishedChild run(const fs::path& dir, std::vector<std::string> arguments) {
  auto finished = process::runChild(PELLORY_BINARY, on(dir, std::move(arguments)), base::kRunBound);
  EXPECT_TRUE(finished.ok()) << finished.error().message;
  return finished.ok() ? *finished : process::FinishedChild{};
}

// A program that keeps running, whose lines on one stream (standard output for the watch, standard error
// for the phone) are kept as they come; the other stream's are dropped.
class Running {
 public:
  Running(const fs::path& dir, std::vector<std::string> arguments, bool keepErrorLines) {
    auto keep = [this](const std::string& line) {
      {
        std::lock_guard lock(mutex_);
        lines_.push_back(line);
      }
      changed_.notify_all();
    };
    const auto drop = [](const std::string&) {};
    auto started =
        process::RunningChild::start(PELLORY_BINARY, on(dir, std::move(arguments)),
                                     keepErrorLines ? process::RunningChild::LineCallback(drop) : keep,
                                     keepErrorLines ? keep : process::RunningChild::LineCallback(drop));
    EXPECT_TRUE(started.ok()) << started.error().message;
    if (started.ok()) child_ = std::move(started).value();
  }
  ~Running() {
    if (child_) child_->stop();
  }

  // Until `count` lines hold `text`; false when `failsafe` passed first.
  bool waitFor(const std::string& text, int count = 1,
               std::chrono::milliseconds failsafe = base::kStepBound) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, failsafe, [&] { return countLocked(text) >= count; });
  }
  // The lines that hold `text`, of those after the first that holds `after` (all when it is empty).
  int count(const std::string& text, const std::string& after = {}) {
    std::lock_guard lock(mutex_);
    return countLocked(text, after);
  }
  std::string joined() {
    std::lock_guard lock(mutex_);
    std::string all;
    for (const std::string& line : lines_) all += line + "\n";
    return all;
  }
  void write(const std::string& line) {
    ASSERT_TRUE(child_);
    EXPECT_TRUE(child_->writeLine(line).ok());
  }
  // As kill -9 ends it; or as SIGTERM does (the phone's way out), with its exit code.
  void kill() {
    if (!child_) return;
    ::kill(child_->pid(), SIGKILL);
    child_->stop();
  }
  int stop() { return child_ ? child_->stop() : -1; }

 private:
  int countLocked(const std::string& text, const std::string& after = {}) const {
    int found = 0;
    bool counting = after.empty();
    for (const std::string& line : lines_) {
      if (counting) found += line.find(text) != std::string::npos ? 1 : 0;
      counting = counting || line.find(after) != std::string::npos;
    }
    return found;
  }

  std::unique_ptr<process::RunningChild> child_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> lines_;
};

// `phone serve`, once it listens.
struct PhoneServer : Running {
  explicit PhoneServer(const fs::path& dir) : Running(dir, {"phone", "serve"}, true) {
    EXPECT_TRUE(waitFor("serving on")) << joined();
  }
};

// `watch run` reading its lines from this test in real time, once it has launched.
struct WatchApp : Running {
  explicit WatchApp(const fs::path& dir) : Running(dir, {"watch", "run", "--languages", "en"}, false) {
    EXPECT_TRUE(waitFor("\"event\": \"launched\"")) << joined();
  }
};

// A watch run of a script in virtual time, to its end.
std::string watchRuns(const fs::path& dir, const std::string& script) {
  const fs::path file = dir / "script.txt";
  std::ofstream(file) << script;
  const process::FinishedChild watch =
      run(dir, {"watch", "run", "--script", file.string(), "--virtual-time", "--languages", "en"});
  EXPECT_EQ(watch.exitCode, 0) << watch.err << watch.out;
  return watch.out;
}

daymodel::WidgetSharable snapshotOf(const process::FinishedChild& printed) {
  auto snapshot = daymodel::decodeWidgetSharable(printed.out);
  EXPECT_TRUE(snapshot.ok()) << printed.out << printed.err;
  return snapshot.ok() ? *snapshot : daymodel::WidgetSharable{};
}
daymodel::WidgetSharable onThePhone(const fs::path& dir) {
  return snapshotOf(run(dir, {"phone", "list"}));
}
daymodel::WidgetSharable shownOnTheWatch(const fs::path& dir) {
  return snapshotOf(run(dir, {"snapshot", "get", "--device", "watch"}));
}
// The goals done today, by title.
std::string doneToday(const daymodel::WidgetSharable& snapshot) {
  std::string done;
  for (const auto& goal : snapshot.goals) {
    if (goal.doneDays.isDone(kToday)) done += (done.empty() ? "" : " ") + goal.title;
  }
  return done.empty() ? "none" : done;
}

TEST(WatchTickDurability, ATickKilledWithinItsHalfSecondAndTakenBackWithThePhoneAwayEndsAsTheWatchShowed) {
  base::TestFolder folder;
  const fs::path dir = folder.path();
  ASSERT_EQ(run(dir, {"phone", "add", "goal", "Stretch"}).exitCode, 0);
  {
    PhoneServer phone(dir);
    {
      WatchApp watch(dir);
      watch.write("tap-row 1");
      ASSERT_TRUE(watch.waitFor("\"event\": \"tap-row\"")) << watch.joined();
      watch.kill();
      ASSERT_EQ(watch.count("\"event\": \"send\""), 0) << "killed within the half second: " << watch.joined();
    }
    EXPECT_EQ(phone.stop(), 0);
    EXPECT_EQ(phone.count("received {\"action\": \"toggleGoalDay\""), 0) << phone.joined();
  }
  EXPECT_EQ(doneToday(shownOnTheWatch(dir)), "Stretch");
  // The phone is away: the relaunch shows the tick still, over the older snapshot the link kept.
  const std::string relaunched = watchRuns(dir, "wait 1\nquit\n");
  EXPECT_NE(relaunched.find("\"event\": \"storedContextSetAside\""), std::string::npos) << relaunched;
  EXPECT_EQ(doneToday(shownOnTheWatch(dir)), "Stretch") << "a relaunch changes nothing";
  watchRuns(dir, "tap-row 1\nwait 1\nquit\n");  // taken back, the phone still away
  const daymodel::WidgetSharable lastShown = shownOnTheWatch(dir);
  EXPECT_EQ(doneToday(lastShown), "none");
  {
    PhoneServer phone(dir);
    watchRuns(dir, "wait 2\nquit\n");
    EXPECT_EQ(phone.stop(), 0);
    EXPECT_EQ(phone.count("received {\"action\": \"toggleGoalDay\""), 2)
        << "each tick once: " << phone.joined();
  }
  EXPECT_EQ(doneToday(onThePhone(dir)), doneToday(lastShown)) << "the phone ends as the watch last showed";
  EXPECT_EQ(doneToday(shownOnTheWatch(dir)), doneToday(lastShown));
}

int soakRounds() {
  const char* text = std::getenv("PELLORY_TICK_SOAK_ROUNDS");
  return text && std::atoi(text) > 0 ? std::atoi(text) : 6;
}

// What the soak counts, over all its folders: applied counts each application on the phone, doubled those
// beyond a goal's first.
struct SoakFigures {
  int rounds = 0, roundsAway = 0, seen = 0, unsent = 0, unseen = 0, applied = 0, lost = 0, doubled = 0,
      mismatched = 0;
};

// One folder of the soak: a phone with a goal for each tick the rounds can make. Each round launches the
// watch app (with the phone there or away), taps the first open row one to three times and kills the app
// at a random moment; a tap on the first open row ticks the next goal, so that each goal is ticked at most
// once and the phone's log tells for each how often it was applied.
void soakFolder(int rounds, std::mt19937& random, SoakFigures& figures) {
  base::TestFolder folder;
  const fs::path dir = folder.path();
  constexpr int kMostTaps = 3;
  daymodel::WidgetSharable goals;
  for (int i = 0; i < rounds * kMostTaps; ++i) {
    daymodel::WidgetSharable::Goal goal;
    char title[16];
    std::snprintf(title, sizeof title, "G%03d", i);
    goal.title = title;
    goal.color = "Color-1";
    goal.objectIDString = title;
    goals.goals.push_back(std::move(goal));
  }
  std::ofstream(dir / "goals.json") << daymodel::encodeWidgetSharable(goals);
  ASSERT_EQ(run(dir, {"snapshot", "put", (dir / "goals.json").string(), "--device", "phone"}).exitCode, 0);
  ASSERT_EQ(run(dir, {"phone", "reset", "--from-snapshot"}).exitCode, 0);

  std::string phoneLog;
  // The watch has met the phone once.
  auto phone = std::make_unique<PhoneServer>(dir);
  watchRuns(dir, "wait 1\nquit\n");
  int seen = 0;
  const auto phoneAway = [&] {
    if (!phone) return;
    EXPECT_EQ(phone->stop(), 0);
    phoneLog += phone->joined();
    phone.reset();
  };
  for (int round = 0; round < rounds; ++round) {
    const bool away = std::uniform_int_distribution<int>(0, 2)(random) == 0;
    if (away) {
      phoneAway();
      ++figures.roundsAway;
    } else if (!phone) {
      phone = std::make_unique<PhoneServer>(dir);
    }
    // The moments are the real time of a real process: the pauses between the taps and before the kill
    // are drawn at random, up to beyond the half second a tick waits before it is sent.
    WatchApp watch(dir);
    const int taps = std::uniform_int_distribution<int>(1, kMostTaps)(random);
    const auto pause = [&](int most) {
      std::this_thread::sleep_for(
          std::chrono::milliseconds(std::uniform_int_distribution<int>(0, most)(random)));
    };
    for (int tap = 0; tap < taps; ++tap) {
      if (tap > 0) pause(400);
      watch.write("tap-row 1");
    }
    pause(900);
    watch.kill();
    const int shownNow = watch.count("\"event\": \"tap-row\"");
    seen += shownNow;
    // The ticks of earlier rounds are sent again on launching, before the first tap.
    figures.unsent += std::max(0, shownNow - watch.count("\"event\": \"send\"", "\"event\": \"launched\""));
    ++figures.rounds;
  }
  const daymodel::WidgetSharable lastShown = shownOnTheWatch(dir);
  if (!phone) phone = std::make_unique<PhoneServer>(dir);
  watchRuns(dir, "wait 3\nquit\n");
  phoneAway();

  // The goals are ticked in order: those the watch showed done are a first run of them, each applied once.
  const daymodel::WidgetSharable onPhone = onThePhone(dir);
  int shownDone = 0;
  for (const auto& goal : lastShown.goals) shownDone += goal.doneDays.isDone(kToday) ? 1 : 0;
  for (std::size_t i = 0; i < onPhone.goals.size(); ++i) {
    const auto& goal = onPhone.goals[i];
    int appliedTimes = 0;
    const std::string line = "\"objectID\": \"" + goal.objectIDString + "\"}";
    for (std::size_t at = phoneLog.find(line); at != std::string::npos; at = phoneLog.find(line, at + 1)) {
      ++appliedTimes;
    }
    const bool shown = int(i) < shownDone;
    figures.applied += appliedTimes;
    figures.doubled += std::max(0, appliedTimes - 1);
    figures.lost += shown && appliedTimes == 0 ? 1 : 0;
    figures.mismatched += goal.doneDays.isDone(kToday) != shown ? 1 : 0;
    EXPECT_EQ(appliedTimes, shown ? 1 : 0) << goal.title << "\n" << phoneLog;
  }
  // A tap whose line the kill cut off is on the watch all the same, and shown at the next launch; a tick
  // the user saw that the watch no longer shows is lost.
  EXPECT_GE(shownDone, seen) << "ticks the user saw are no longer shown";
  figures.seen += seen;
  figures.unseen += std::max(0, shownDone - seen);
  figures.lost += std::max(0, seen - shownDone);
}

TEST(WatchTickDurability, TicksOfAWatchAppKilledAtRandomMomentsReachThePhoneOnceEach) {
  std::mt19937 random(20270104);
  SoakFigures figures;
  constexpr int kRoundsPerFolder = 40;
  for (int left = soakRounds(); left > 0; left -= kRoundsPerFolder) {
    soakFolder(std::min(left, kRoundsPerFolder), random, figures);
  }
  EXPECT_EQ(figures.lost, 0);
  EXPECT_EQ(figures.doubled, 0);
  EXPECT_EQ(figures.mismatched, 0);
  std::cout << "tick kill soak: " << figures.rounds << " rounds (" << figures.roundsAway
            << " with the phone away), each ending in kill -9; " << figures.seen
            << " ticks tapped and shown (" << figures.unsent << " of them killed before they were sent), "
            << figures.unseen << " more stored whose line the kill cut off, " << figures.applied
            << " applied on the phone, " << figures.lost << " lost, " << figures.doubled << " doubled, "
            << figures.mismatched << " goals where the phone ended unlike the watch's last screen\n";
}

}  // namespace
}  // namespace pellory::cli
