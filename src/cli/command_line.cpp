#include "cli/command_line.h"

#include <string>

namespace pellory::cli {
namespace {

// Keeps an error to one line, whatever the message holds.
std::string oneLine(std::string message) {
  for (char& c : message) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return message;
}

}  // namespace

int runCommandLine(CLI::App& app, int argc, const char* const* argv, const CommandOutput& output) {
  app.require_subcommand(1);
  try {
    app.parse(argc, argv);
    return 0;
  } catch (const CLI::ValidationError& error) {
    output.err << "pellory: " << oneLine(error.what()) << "\n";  // a value that was given but refused
    return 1;
  } catch (const CLI::ConversionError& error) {
    output.err << "pellory: " << oneLine(error.what()) << "\n";
    return 1;
  } catch (const CLI::ParseError& error) {
    if (error.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) {
      return app.exit(error, output.out, output.err);  // --help
    }
    std::string message = error.what();
    // A mistyped command leaves its name unparsed; CLI11 would only say that a command is missing.
    if (const std::vector<std::string> rest = app.remaining(true);
        !rest.empty() && dynamic_cast<const CLI::RequiredError*>(&error)) {
      message = "unknown command \"" + rest.front() + "\"";
    }
    output.err << "pellory: " << oneLine(message) << " (see --help)\n";
    return 2;
  } catch (const UsageError& error) {
    output.err << "pellory: " << oneLine(error.what()) << " (see --help)\n";
    return 2;
  } catch (const PassedOnFailure& failure) {
    return failure.status();
  } catch (const OlderResult& older) {
    output.err << "pellory: " << oneLine(older.what()) << "\n";
    return OlderResult::kStatus;
  } catch (const CommandError& error) {
    output.err << "pellory: " << oneLine(error.what()) << "\n";
    return 1;
  } catch (const std::exception& error) {
    output.err << "pellory: failed: " << oneLine(error.what()) << "\n";
    return 1;
  }
}

}  // namespace pellory::cli
