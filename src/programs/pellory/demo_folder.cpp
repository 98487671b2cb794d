#include "programs/pellory/demo_folder.h"

#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>

#include "cli/cli_options.h"
#include "cli/command_line.h"
#include "daymodel/build_settings.h"
#include "daymodel/snapshot_json.h"
#include "platform/storage/device.h"
#include "platform/storage/key_value_suite.h"
#include "platform/storage/private_files.h"

namespace pellory::cli {
namespace {

namespace fs = std::filesystem;

constexpr const char* kNote = ".pellory-demo";
constexpr std::string_view kMaking = "making\n";
// The contact sheet's title, by which a folder an earlier build's demo made (with no note) is known.
constexpr std::string_view kEarlierSheet = "<title>Pellory demo";

// A fingerprint of a device's stored snapshot (FNV-1a of its bytes; "none" when nothing is stored).
std::string snapshotFingerprint(const fs::path& folder, base::DeviceKind kind) {
  const storage::Device device = storage::Device::inDataDir(kind, folder);
  base::Result<std::unique_ptr<storage::KeyValueSuite>> suite =
      storage::openAppGroupSuite(device, daymodel::build::kAppGroupID, storage::SuiteOpening::ExistingOnly);
  if (!suite) throw CommandError(suite.error().message);
  if (*suite == nullptr) return "none";
  const std::optional<std::string> bytes = storage::readData(**suite, daymodel::kWidgetSharableDataKey);
  if (!bytes) return "none";
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : *bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  std::ostringstream text;
  text << std::hex << hash;
  return text.str();
}

// What the note says once the demo is done: the snapshots it left.
std::string madeNote(const fs::path& folder) {
  return "made phone=" + snapshotFingerprint(folder, base::DeviceKind::Phone) +
         " watch=" + snapshotFingerprint(folder, base::DeviceKind::Watch) + "\n";
}

std::optional<std::string> fileText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Why the demo may not fill the folder; nothing when it may.
std::optional<std::string> whyNot(const fs::path& folder) {
  std::error_code error;
  const fs::file_status status = fs::status(folder, error);
  if (status.type() == fs::file_type::not_found) return std::nullopt;
  if (status.type() != fs::file_type::directory) return "is not a folder";
  if (fs::is_empty(folder, error) && !error) return std::nullopt;
  if (const std::optional<std::string> note = fileText(folder / kNote)) {
    if (*note == kMaking || *note == madeNote(folder)) return std::nullopt;
    return "holds records or snapshots that changed since the demo made it";
  }
  if (const std::optional<std::string> sheet = fileText(folder / "index.html");
      sheet && sheet->find(kEarlierSheet) != std::string::npos)
    return std::nullopt;
  return "holds files the demo did not make (records or snapshots, perhaps), which it would replace";
}

// The first of FOLDER-2, FOLDER-3 … that is not there.
fs::path freeFolderBeside(const fs::path& folder) {
  std::error_code error;
  for (int number = 2;; ++number) {
    const fs::path candidate = folder.string() + "-" + std::to_string(number);
    if (!fs::exists(candidate, error)) return candidate;
  }
}

void writeNote(const fs::path& folder, std::string_view text) {
  if (base::Status written = storage::replaceFileContent(folder / kNote, text); !written)
    throw CommandError(written.error().message);
}

}  // namespace

void claimDemoFolder(const fs::path& folder) {
  if (const std::optional<std::string> refused = whyNot(folder)) {
    const fs::path free = freeFolderBeside(folder.lexically_normal());
    throw CommandError(folder.string() + " " + *refused +
                       "; the demo leaves it as it is: run it into another folder, `" +
                       advisedCommand({"demo", "--out", free.string()}, {}) + "`");
  }
  // The folder itself may be open to others (the user made it); the phone's folder in it may not.
  if (base::Status made = storage::makePrivateFolders(folder / "phone", folder / "phone"); !made)
    throw CommandError(made.error().message);
  writeNote(folder, kMaking);
}

void markDemoFolderMade(const fs::path& folder) {
  writeNote(folder, madeNote(folder));
}

}  // namespace pellory::cli
