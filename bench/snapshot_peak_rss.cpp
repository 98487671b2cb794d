// The peak resident memory of what a widget tap does to the large snapshot (about 6 MB): read the stored
// bytes, decode them, flip one day, encode and write the whole snapshot back.
//
//   snapshot_peak_rss [suite|in-place|view|nlohmann]
//
// suite (the default) is the tap itself: the value streamed out of an app group's suite (SQLite) into
// the reader and the written bytes stored back through the suite, so SQLite's pages and copies count.
// The others read and write a plain file, to tell the codec's share: in-place hands the read buffer to
// the reader, view reads from a view of it, nlohmann is the baseline codec. The document is generated
// (and stored) by a child process first, so the generator's own memory is not counted. Prints
// {"codec": …, "bytes": …, "startKiB": …, "peakKiB": …} (resident sizes in KiB, this whole process).
// The platform ends a widget extension beyond 30 MB.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "daymodel/build_settings.h"
#include "daymodel/snapshot_json.h"
#include "daymodel/stored_snapshot.h"
#include "large_snapshot.h"
#include "nlohmann_snapshot_codec.h"

namespace {

long peakResidentKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// The app group suite of a phone in the folder.
pellory::base::Result<std::unique_ptr<pellory::storage::KeyValueSuite>> openSuite(
    const std::string& directory) {
  return pellory::storage::openAppGroupSuite(
      pellory::storage::Device(pellory::base::DeviceKind::Phone, directory + "/phone"),
      pellory::daymodel::build::kAppGroupID);
}

bool generateInChild(const std::string& path, const std::string& directory, bool inSuite) {
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    if (!inSuite) {
      std::ofstream(path, std::ios::binary) << pellory::bench::largeSnapshotJson();
      _exit(0);
    }
    auto suite = openSuite(directory);
    const bool stored =
        suite && (*suite)->write(pellory::daymodel::kWidgetSharableDataKey,
                                 pellory::storage::StoredValue::data(pellory::bench::largeSnapshotJson()));
    _exit(stored ? 0 : 1);
  }
  int status = 0;
  return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string readFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  std::string bytes(static_cast<std::size_t>(file.tellg()), '\0');
  file.seekg(0);
  file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string codec = argc > 1 ? argv[1] : "suite";
  const bool nlohmann = codec == "nlohmann";
  const bool inSuite = codec == "suite";
  if (argc > 2 || (codec != "in-place" && codec != "view" && !nlohmann && !inSuite)) {
    std::fprintf(stderr, "usage: %s [suite|in-place|view|nlohmann]\n", argv[0]);
    return 2;
  }
  char directory[] = "/tmp/pellory-rss-XXXXXX";
  if (mkdtemp(directory) == nullptr) return 1;
  const std::string path = std::string(directory) + "/widgetSharableData.json";
  if (!generateInChild(path, directory, inSuite)) return 1;
  const long startKiB = peakResidentKiB();
  if (inSuite) {
    auto suite = openSuite(directory);
    if (!suite) return 1;
    pellory::daymodel::WidgetSharable snapshot = pellory::daymodel::loadStoredWidgetSharable(**suite);
    pellory::daymodel::DoneDays& days = snapshot.goals.at(0).doneDays;
    days.set("2025-03-05", !days.isDone("2025-03-05"));
    snapshot.needUpdateCoredata = true;
    const std::string written = pellory::daymodel::encodeWidgetSharable(snapshot);
    if (!(*suite)->write(pellory::daymodel::kWidgetSharableDataKey,
                         pellory::storage::StoredValue::data(written)))
      return 1;
    const long peakKiB = peakResidentKiB();
    std::printf("{\"codec\": \"suite\", \"bytes\": %zu, \"startKiB\": %ld, \"peakKiB\": %ld}\n",
                written.size(), startKiB, peakKiB);
    std::filesystem::remove_all(directory);
    return 0;
  }

  std::size_t bytes = 0;
  {
    // As a tap does: the stored bytes live until they are decoded, the written ones until they are stored.
    auto decoded = [&] {
      std::string stored = readFile(path);
      bytes = stored.size();
      if (nlohmann) return pellory::bench::decodeWithNlohmann(stored);
      if (codec == "view") return pellory::daymodel::decodeWidgetSharable(stored);
      return pellory::daymodel::decodeWidgetSharableInPlace(std::move(stored));
    }();
    if (!decoded) {
      std::fprintf(stderr, "decode failed: %s\n", decoded.error().message.c_str());
      return 1;
    }
    pellory::daymodel::WidgetSharable& snapshot = decoded.value();
    pellory::daymodel::DoneDays& days = snapshot.goals.front().doneDays;
    days.set("2025-03-05", !days.isDone("2025-03-05"));
    snapshot.needUpdateCoredata = true;
    const std::string written = nlohmann ? pellory::bench::encodeWithNlohmann(snapshot)
                                         : pellory::daymodel::encodeWidgetSharable(snapshot);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << written;
  }
  const long peakKiB = peakResidentKiB();
  std::remove(path.c_str());
  rmdir(directory);
  std::printf("{\"codec\": \"%s\", \"bytes\": %zu, \"startKiB\": %ld, \"peakKiB\": %ld}\n", codec.c_str(),
              bytes, startKiB, peakKiB);
  return 0;
}
