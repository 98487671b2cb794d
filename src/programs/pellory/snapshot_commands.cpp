#include "programs/pellory/snapshot_commands.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <memory>

#include "cli/cli_options.h"
#include "cli/json_output.h"
#include "daymodel/build_settings.h"
#include "daymodel/snapshot_json.h"
#include "platform/storage/key_value_suite.h"
#include "programs/pellory/snapshot_file.h"

namespace pellory::cli {
namespace {

struct SnapshotArguments {
  std::string file;
  base::DeviceKind device = base::DeviceKind::Phone;
  bool asText = false;
  DataDirOption dataDir;
  JsonOutput json;
};

std::unique_ptr<storage::KeyValueSuite> openSuite(const storage::Device& device,
                                                  storage::SuiteOpening opening) {
  base::Result<std::unique_ptr<storage::KeyValueSuite>> suite =
      storage::openAppGroupSuite(device, daymodel::build::kAppGroupID, opening);
  if (!suite) throw CommandError(suite.error().message);
  return std::move(suite).value();
}

std::string putReport(base::DeviceKind device, const storage::StoredValue& value) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  writer.StartObject();
  writer.Key("device");
  writer.String(deviceName(device));
  writer.Key("appGroup");
  writer.String(daymodel::build::kAppGroupID);
  writer.Key("key");
  writer.String(daymodel::kWidgetSharableDataKey);
  writer.Key("kind");
  writer.String(value.kind == storage::StoredValue::Kind::Data ? "data" : "text");
  writer.Key("bytes");
  writer.Uint64(value.bytes.size());
  writer.EndObject();
  return std::string(buffer.GetString(), buffer.GetSize());
}

CLI::App* addCommand(CLI::App& group, const char* name, const char* description,
                     const std::shared_ptr<SnapshotArguments>& arguments, bool takesFile) {
  CLI::App* command = group.add_subcommand(name, description);
  if (takesFile) command->add_option("FILE", arguments->file, "The snapshot JSON file")->required();
  addDataDirOption(*command, arguments->dataDir);
  return command;
}

}  // namespace

void registerSnapshotCommands(CLI::App& app, const CommandOutput& output) {
  CLI::App* group = app.add_subcommand("snapshot", "Check, normalize, store and read widget snapshots");
  group->require_subcommand(1);
  auto arguments = std::make_shared<SnapshotArguments>();

  addCommand(*group, "check", "Check that FILE reads as a snapshot", arguments, true)
      ->callback([arguments, output] {
        const daymodel::WidgetSharable snapshot = loadSnapshotFile(arguments->file).snapshot;
        arguments->json.print(output, "{\"tasks\": " + std::to_string(snapshot.tasks.size()) +
                                          ", \"goals\": " + std::to_string(snapshot.goals.size()) + "}");
      });

  CLI::App* normalize =
      addCommand(*group, "normalize", "Print FILE as this system writes a snapshot back", arguments, true);
  arguments->json.addTo(*normalize);
  normalize->callback([arguments, output] {
    arguments->json.print(output, daymodel::encodeWidgetSharable(loadSnapshotFile(arguments->file).snapshot));
  });

  CLI::App* put = addCommand(*group, "put", "Store FILE as the device's shared snapshot", arguments, true);
  addDeviceOption(*put, arguments->device);
  put->add_flag("--as-text", arguments->asText, "Store the bytes as a text value instead of binary data");
  arguments->json.addTo(*put);
  put->callback([arguments, output] {
    // Checked first, so that a file that is no snapshot leaves the stored one alone.
    std::string bytes = loadSnapshotFile(arguments->file).bytes;
    const storage::StoredValue value = arguments->asText ? storage::StoredValue::text(std::move(bytes))
                                                         : storage::StoredValue::data(std::move(bytes));
    const storage::Device device = arguments->dataDir.device(arguments->device);
    if (base::Status written = openSuite(device, storage::SuiteOpening::CreateWhenMissing)
                                   ->write(daymodel::kWidgetSharableDataKey, value);
        !written) {
      throw CommandError(written.error().message);
    }
    arguments->json.print(output, putReport(arguments->device, value));
  });

  CLI::App* get =
      addCommand(*group, "get", "Print the device's stored snapshot bytes as they are", arguments, false);
  addDeviceOption(*get, arguments->device);
  arguments->json.addTo(*get);
  get->callback([arguments, output] {
    const storage::Device device = arguments->dataDir.device(arguments->device);
    const std::string nothing = std::string("nothing stored under \"") + daymodel::kWidgetSharableDataKey +
                                "\" on the " + deviceName(arguments->device);
    base::Result<std::unique_ptr<storage::KeyValueSuite>> suite =
        storage::openAppGroupSuite(device, daymodel::build::kAppGroupID, storage::SuiteOpening::ExistingOnly);
    if (!suite) throw CommandError(suite.error().message);
    if (*suite == nullptr) throw CommandError(nothing);
    base::Result<std::optional<storage::StoredValue>> value =
        (*suite)->read(daymodel::kWidgetSharableDataKey);
    if (!value) throw CommandError(value.error().message);
    if (!value->has_value()) throw CommandError(nothing);
    arguments->json.writeAsIs(output, (*value)->bytes);
  });
}

}  // namespace pellory::cli
