#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/calendar/device_calendar.h"
#include "platform/storage/device.h"

namespace pellory::cli {

// --data-dir DIR: the folder that holds the simulated phone and watch.
struct DataDirOption {
  std::string dataDir;  // empty: the default folder (defaultDataFolder)

  // The given folder, or the default one, made ready the first time (see defaultDataFolder; its lines
  // go to the process's stderr, and it throws CommandError when the devices cannot be moved).
  std::filesystem::path folder() const;
  storage::Device device(base::DeviceKind kind) const { return storage::Device::inDataDir(kind, folder()); }
};
void addDataDirOption(CLI::App& command, DataDirOption& option);
// The option as a command line for another program: the folder, given or the default one.
std::vector<std::string> commandLineOf(const DataDirOption& option);
// A command that a message advises, as the user pastes it into a shell: `pellory` (its path when the PATH
// finds another one first), the words, then the folder this run was given with --data-dir (nothing when
// it was left out), each word quoted as the shell needs it.
std::string advisedCommand(std::vector<std::string> words, const DataDirOption& dataDir);

// --device phone|watch (default phone).
void addDeviceOption(CLI::App& command, base::DeviceKind& kind);
const char* deviceName(base::DeviceKind kind);

// --now INSTANT, --time-zone TZ, --locale L: the device clock and calendar of one run, and for the
// commands that draw or describe, --languages L,L: the user's preferred languages. Absent options take
// the process environment's (TZ, LC_ALL / LC_TIME / LANG) and the system clock; absent languages come
// from LANGUAGE, else from the language of --locale or of the environment's locale.
struct CalendarOptions {
  std::string now;
  std::string timeZone;
  std::string locale;
  std::string languages;  // "ar,en"

  // A calendar whose clock stands at the chosen instant, or CommandError naming the bad value.
  calendar::DeviceCalendar calendar() const;
  // The preferred languages, first choice first, or CommandError naming one that is not a language.
  std::vector<std::string> preferredLanguages() const;
};
void addCalendarOptions(CLI::App& command, CalendarOptions& options);
void addLanguagesOption(CLI::App& command, CalendarOptions& options);
// The options as a command line that sets them again (the ones left out stay out), --languages included.
std::vector<std::string> commandLineOf(const CalendarOptions& options);

// Checks of a number option; a refusal names the accepted form ("expected a number from 0.25 to 8, not
// \"nan\""). finiteRange: a finite number (no NaN, no infinity) from min to max; wholeRange: a whole
// number from min to max.
CLI::Validator finiteRange(double min, double max);
CLI::Validator wholeRange(std::int64_t min, std::int64_t max);
// Check of a text option that is stored or sent as text: well-formed UTF-8, which is all that a snapshot
// and the link carry (other bytes would be replaced or refused later).
CLI::Validator wellFormedText();
// Check of a title: well-formed UTF-8 holding at least one visible character, so that neither "" nor a
// title of spaces, line breaks or invisible marks (a zero-width space) becomes an item nobody can see.
CLI::Validator visibleTitle();

// Why no file can be made whose name begins with `prefix` (empty when one can), found by making one and
// removing it: a command that changes stored data checks where it will write before it changes anything.
std::string fileCreationProblem(const std::string& prefix);
// Check of a folder option that pictures are written into: an existing folder where files can be made.
CLI::Validator writableFolder();

// The content of FILE, or CommandError naming it and the reason.
std::string readInputFile(const std::string& file);

}  // namespace pellory::cli
