#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "phonewidget/persistence_service.h"
#include "phonewidget/testing/test_phone.h"

namespace pellory::cli::testing {

// What one run of the command line gave: its exit status (-1 when the run itself failed) and what it
// printed on each stream.
struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs `arguments` (without the program name) through a command line that `registerCommands` makes,
// in a fresh child process, as the platform starts an extension: shared instances made by the run stay
// its own. `registerCommands` runs in the child, so it may set up the child's environment too.
inline Outcome runInChild(const std::function<void(CLI::App&, const CommandOutput&)>& registerCommands,
                          std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "pellory");
  const phonewidget::testing::ChildResult child = phonewidget::testing::runInChildProcess([&] {
    std::ostringstream out, err;
    const CommandOutput output{out, err};
    CLI::App app{"pellory", "pellory"};
    registerCommands(app, output);
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    const int status = runCommandLine(app, static_cast<int>(argv.size()), argv.data(), output);
    std::cout << status << '\0' << out.str() << '\0' << err.str();
  });
  Outcome outcome;
  if (child.exitCode != 0) {
    outcome.err = child.failure;
    return outcome;
  }
  std::istringstream parts(child.output);
  std::string status;
  std::getline(parts, status, '\0');
  std::getline(parts, outcome.out, '\0');
  std::getline(parts, outcome.err, '\0');
  outcome.status = status.empty() ? -1 : std::stoi(status);
  return outcome;
}

// What a run wrote on stderr but the phone widget extension's line about the missing cloud account,
// which the extension prints on its console once per process.
inline std::string withoutConsoleLine(std::string err) {
  const std::string line = std::string(phonewidget::kNoCloudAccountLine) + "\n";
  if (const std::size_t at = err.find(line); at != std::string::npos) err.erase(at, line.size());
  return err;
}

}  // namespace pellory::cli::testing
