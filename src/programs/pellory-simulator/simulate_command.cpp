#include "programs/pellory-simulator/simulate_command.h"

#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

#include "cli/cli_options.h"
#include "cli/extension_program.h"
#include "cli/program_groups.h"
#include "cli/single_instance_lock.h"
#include "daymodel/json_string.h"
#include "daymodel/snapshot_json.h"
#include "phoneapp/sample_records.h"
#include "platform/process/child_process.h"
#include "platform/resources/resource_bundle.h"
#include "platform/storage/private_files.h"
#include "simulator/page_server.h"
#include "simulator/simulation.h"

namespace pellory::cli {
namespace {

struct SimulateArguments {
  DataDirOption dataDir;
  int port = 0;
  bool noBrowser = false;
};

// A new data folder gets the sample records, as the demo stores them, around today.
void seedWhenNew(const DataDirOption& dataDir, const CommandOutput& output) {
  const storage::Device phone = dataDir.device(base::DeviceKind::Phone);
  std::error_code error;
  if (std::filesystem::exists(phone.root(), error)) return;
  if (base::Status made = storage::makePrivateFolders(phone.root()); !made)
    throw CommandError(made.error().message);
  const calendar::DeviceCalendar calendar = calendar::DeviceCalendar::current();
  base::Result<daymodel::WidgetSharable> sample =
      daymodel::decodeWidgetSharable(phoneapp::sampleSnapshotJson(calendar));
  if (!sample) throw CommandError("the sample snapshot does not read: " + sample.error().message);
  if (const base::Result<std::string> published = phoneapp::recordsFromSample(phone, calendar, *sample);
      !published)
    throw CommandError(published.error().message);
  output.err << "simulate: a new phone in " << phone.root().string() << " holds the sample records\n";
}

// The phone the run starts would refuse to serve beside one that already does, and the page would show a
// phone that is not there: refused up front, with the serving one's process named.
void refuseWhilePhoneServes(const DataDirOption& dataDir) {
  const std::filesystem::path phoneRoot = dataDir.device(base::DeviceKind::Phone).root();
  std::error_code error;
  if (!std::filesystem::exists(phoneRoot / "serve.lock", error)) return;
  (void)SingleInstanceLock::acquire(phoneRoot / "serve.lock",
                                    "a pellory phone serve is already serving " + dataDir.folder().string());
}

// A folder of this run's own for the drawn pictures, removed when the run ends.
struct PictureFolder {
  std::filesystem::path path;
  PictureFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pellory-simulate-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw CommandError("cannot make a folder for the pictures");
    path = pattern;
  }
  ~PictureFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

// Watches, from a thread of its own, that the run's folder (through its lock) and the phone's folder are
// still the ones the run began on. One removed or replaced under the run holds deleted files that the
// devices would go on writing, and leaves room for a second run or a second phone: the run is then ended
// as Ctrl-C ends it, and the reason kept for its exit.
class FolderGuard {
 public:
  FolderGuard(const SingleInstanceLock& lock, std::filesystem::path phoneFolder)
      : lock_(lock), phoneFolder_(std::move(phoneFolder)), phone_(FileIdentity::of(phoneFolder_)) {
    thread_ = std::jthread([this](std::stop_token stop) {
      std::mutex mutex;
      std::condition_variable_any tick;
      std::unique_lock lock(mutex);
      for (;;) {
        tick.wait_for(lock, stop, std::chrono::milliseconds(500), [] { return false; });
        if (stop.stop_requested()) return;
        if (std::optional<std::string> gone = check()) {
          {
            const std::lock_guard keep(reasonMutex_);
            reason_ = std::move(gone);
          }
          ::kill(::getpid(), SIGTERM);  // to the process: the main thread waits for it
          return;
        }
      }
    });
  }
  // Why the run was ended; nothing when it was not ended for its folders.
  std::optional<std::string> reason() const {
    const std::lock_guard keep(reasonMutex_);
    return reason_;
  }

 private:
  std::optional<std::string> check() const {
    if (base::Status held = lock_.stillHeld(); !held) return held.error().message;
    if (FileIdentity::of(phoneFolder_) != phone_) return phoneFolder_.string() + " was removed or replaced";
    return std::nullopt;
  }

  const SingleInstanceLock& lock_;
  const std::filesystem::path phoneFolder_;
  const std::optional<FileIdentity> phone_;
  mutable std::mutex reasonMutex_;
  std::optional<std::string> reason_;
  std::jthread thread_;  // last: it goes first, before what it reads
};

// Opens the page in the desktop's browser, when there is a desktop and a way to open it.
void openInBrowser(const std::string& address, const CommandOutput& output) {
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) return;
  for (const char* folder : {"/usr/bin", "/usr/local/bin", "/bin"}) {
    const std::filesystem::path opener = std::filesystem::path(folder) / "xdg-open";
    std::error_code error;
    if (!std::filesystem::exists(opener, error)) continue;
    base::Result<process::FinishedChild> opened =
        process::runChild(opener, {address}, std::chrono::seconds(10));
    if (!opened || opened->exitCode != 0)
      output.err << "simulate: the browser did not open; open the address\n";
    return;
  }
}

void runSimulate(const SimulateArguments& arguments, const CommandOutput& output) {
  // The signals that end the run are waited for on this thread only: blocked before any thread starts.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // A closed terminal ends the run the same way, rather than leaving the phone serving on its own.
  sigaddset(&stopSignals, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  // A page or child that goes away mid-write is an error of that write, not the end of the run.
  ::signal(SIGPIPE, SIG_IGN);
  // The page's own files first: without them a run starts nothing.
  const base::Result<std::string> page = resources::resourcesFolder("simulator");
  if (!page) throw CommandError(page.error().message);

  const std::filesystem::path folder = arguments.dataDir.folder();
  if (base::Status made = storage::makePrivateFolders(folder); !made)
    throw CommandError(made.error().message);
  const SingleInstanceLock running = SingleInstanceLock::acquire(
      folder / "simulate.lock", "another pellory simulate is running on " + folder.string());
  refuseWhilePhoneServes(arguments.dataDir);
  // The port first: a run that cannot have it starts no device.
  base::Result<std::unique_ptr<simulator::PageServer>> server = simulator::PageServer::listen(arguments.port);
  if (!server) throw CommandError(server.error().message);
  seedWhenNew(arguments.dataDir, output);
  const FolderGuard folders(running, arguments.dataDir.device(base::DeviceKind::Phone).root());
  PictureFolder pictures;
  simulator::EventHub hub;
  const simulator::Simulation::Options options{
      .program = pelloryProgram(),
      .phoneWidgetHost = programBesideThisOne(kPhoneWidgetHostProgram),
      .watchWidgetHost = programBesideThisOne(kWatchWidgetHostProgram),
      .dataDir = arguments.dataDir.folder(),
      .pictureDir = pictures.path,
      .controls = {}};
  base::Result<std::unique_ptr<simulator::Simulation>> simulation =
      simulator::Simulation::start(options, hub);
  if (!simulation) throw CommandError(simulation.error().message);
  (*server)->serve(**simulation, hub, page.value());
  std::string shown = "{\"address\": ";
  daymodel::appendJsonString(shown, (*server)->address());
  output.out << shown << "}" << std::endl;
  output.err << "simulate: serving; Ctrl-C stops the phone, the watch and the page\n" << std::flush;
  if (!arguments.noBrowser) openInBrowser((*server)->address(), output);
  int received = 0;
  sigwait(&stopSignals, &received);
  const std::optional<std::string> folderGone = folders.reason();
  if (folderGone) output.err << "simulate: " << *folderGone << "\n";
  output.err << "simulate: stopping\n" << std::flush;
  (*simulation)->beginStopping();
  (*server)->stop();
  simulation->reset();
  if (folderGone) {
    throw CommandError(*folderGone +
                       " while the simulator ran on it; it stopped writing there (start "
                       "pellory simulate again)");
  }
}

}  // namespace

void registerSimulateCommand(CLI::App& app, const CommandOutput& output) {
  auto arguments = std::make_shared<SimulateArguments>();
  CLI::App* simulate =
      app.add_subcommand(std::string(kSimulateCommand.name), std::string(kSimulateCommand.description));
  addDataDirOption(*simulate, arguments->dataDir);
  simulate
      ->add_option("--port", arguments->port, "The page's port on 127.0.0.1 (default 0: the kernel picks)")
      ->type_name("N")
      ->check(wholeRange(0, 65535));
  simulate->add_flag("--no-browser", arguments->noBrowser, "Only print the page's address");
  simulate->callback([arguments, output] { runSimulate(*arguments, output); });
}

}  // namespace pellory::cli
