#include "cli/command_line.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "cli/command_tree.h"
#include "cli/shell_words.h"
#include "cli/users_words.h"

namespace pellory::cli {
namespace {

// Keeps an error to one line, whatever the message holds.
std::string oneLine(std::string message) {
  for (char& c : message) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return message;
}

// The deepest command the parse reached.
const CLI::App& commandReached(const CLI::App& app) {
  const std::vector<CLI::App*> parsed = app.get_subcommands();
  return parsed.empty() ? app : commandReached(*parsed.back());
}

// For words left over after a positional that holds the user's own words (TEXT, TITLE): the hint that
// they belong in one argument, in quotes; empty otherwise.
std::string quotingHint(const CLI::App& app) {
  const std::vector<std::string> stray = app.remaining(true);
  if (stray.empty() ||
      std::any_of(stray.begin(), stray.end(), [](const std::string& word) { return word.starts_with('-'); }))
    return "";
  for (const CLI::Option* option : commandReached(app).get_options()) {
    const std::string name = option->get_name();
    if (!option->get_positional() || option->count() != 1 || (name != "TEXT" && name != "TITLE")) continue;
    std::string words = option->results().front();
    for (const std::string& word : stray) words += " " + word;
    return "; a " + name + " of several words is one argument, in quotes: " + shellWords({words});
  }
  return "";
}

}  // namespace

int runCommandLine(CLI::App& app, int argc, const char* const* argv, const CommandOutput& output) {
  app.require_subcommand(1);
  speakTheUsersWordsInHelp(app);
  if (argc == 2 && std::string_view(argv[1]) == kCommandTreeFlag) {
    output.out << commandTreeText(commandTreeOf(app)) << std::flush;
    return 0;
  }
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
    if (const std::vector<std::string> stray = app.remaining(true);
        dynamic_cast<const CLI::ExtrasError*>(&error) && !stray.empty()) {
      // In the order they were typed (the parser's own message lists them backwards).
      message = std::string(stray.size() == 1 ? "this argument was not expected:"
                                              : "these arguments were not expected:");
      for (const std::string& word : stray) message += " " + shellWords({word});
      message += quotingHint(app);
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
