#include "cli/json_output.h"

#include "platform/storage/private_files.h"

namespace pellory::cli {

void JsonOutput::addTo(CLI::App& command) {
  command.add_option("-o,--output", file_, "Write the JSON to FILE instead of standard output")
      ->type_name("FILE")
      ->check([](const std::string& file) { return file.empty() ? "FILE must not be empty" : ""; });
}

void JsonOutput::print(const CommandOutput& output, std::string_view json) const {
  std::string line(json);
  line += '\n';
  writeAsIs(output, line);
}

void JsonOutput::writeAsIs(const CommandOutput& output, std::string_view bytes) const {
  if (file_.empty()) {
    output.out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    output.out.flush();
    if (!output.out) throw CommandError("cannot write to standard output");
    return;
  }
  if (const base::Status written = storage::replaceFileContent(file_, bytes); !written) {
    throw CommandError("--output: " + written.error().message);
  }
}

}  // namespace pellory::cli
