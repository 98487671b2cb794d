#include "cli/cli_options.h"

#include <stdlib.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/ucal.h>
#include <unicode/uchar.h>
#include <unicode/uloc.h>
#include <unicode/utf8.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <string_view>

#include "cli/command_line.h"
#include "cli/default_data_folder.h"
#include "cli/extension_program.h"
#include "cli/shell_words.h"
#include "daymodel/utf8_text.h"
#include "platform/base/white_space.h"
#include "platform/calendar/fixed_wall_clock.h"
#include "platform/calendar/icu_locale_id.h"
#include "platform/calendar/instant_text.h"
#include "platform/calendar/preferred_languages.h"
#include "platform/calendar/system_wall_clock.h"
#include "platform/storage/private_files.h"

namespace pellory::cli {
namespace {

// ICU quietly treats an unknown zone as UTC; a typo must not shift every day key.
void checkTimeZone(const std::string& id) {
  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(id)));
  icu::UnicodeString found;
  zone->getID(found);
  if (found == icu::UnicodeString(UCAL_UNKNOWN_ZONE_ID)) {
    throw CommandError("unknown time zone \"" + id + "\" (expected such as Europe/Berlin or UTC)");
  }
}

// ICU accepts any text as a locale and falls back to its root data; a locale or language whose
// language ICU has no data for is refused instead. The available locales are compared by name ("de_AT",
// "sr_Latn"): a Locale made of each of them cost every command that takes --locale a noticeable share
// of its start.
bool isKnownLanguage(const icu::Locale& locale) {
  const std::string_view language = locale.getLanguage();
  if (locale.isBogus() || language.empty()) return false;
  const int32_t count = uloc_countAvailable();
  for (int32_t i = 0; i < count; ++i) {
    const std::string_view name = uloc_getAvailable(i);
    if (name.substr(0, name.find('_')) == language) return true;
  }
  return false;
}

void checkLocale(const std::string& id) {
  if (isKnownLanguage(icu::Locale(calendar::icuLocaleID(id).c_str()))) return;
  throw CommandError("unknown locale \"" + id +
                     "\" (expected such as en_US, de_DE.UTF-8 or th_TH@calendar=buddhist)");
}

// "ar,en" or "de-AT,en": language tags as the platform lists them, or the POSIX form ("de_AT").
std::vector<std::string> languageList(const std::string& list) {
  std::vector<std::string> languages;
  std::size_t start = 0;
  while (start <= list.size()) {
    const std::size_t comma = std::min(list.find(',', start), list.size());
    const std::string language = list.substr(start, comma - start);
    std::string tag = language;
    std::replace(tag.begin(), tag.end(), '_', '-');
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale tagged = icu::Locale::forLanguageTag(tag, status);
    if (U_FAILURE(status) || !isKnownLanguage(tagged)) {
      throw CommandError("--languages: \"" + language +
                         "\" is not a language (expected a list such as ar,en or de-AT,en)");
    }
    languages.push_back(language);
    start = comma + 1;
  }
  return languages;
}

// Refuses an empty value: "NAME must not be empty".
CLI::Validator nonEmpty(const std::string& name) {
  return CLI::Validator(
      [name](const std::string& value) {
        return value.empty() ? name + " must not be empty" : std::string();
      },
      name);
}

}  // namespace

std::filesystem::path DataDirOption::folder() const {
  if (dataDir.empty()) return defaultDataFolder(std::cerr);
  return dataDir;
}

void addDataDirOption(CLI::App& command, DataDirOption& option) {
  command
      .add_option("--data-dir", option.dataDir,
                  "Folder holding the simulated phone and watch (default $XDG_DATA_HOME/pellory/devices or "
                  "~/.local/share/pellory/devices)")
      ->type_name("DIR")
      ->check(nonEmpty("DIR"));
}

std::vector<std::string> commandLineOf(const DataDirOption& option) {
  // Always the folder itself: the program it is handed to uses the one this process made ready.
  return {"--data-dir=" + option.folder().string()};
}

std::string advisedCommand(std::vector<std::string> words, const DataDirOption& dataDir) {
  if (!dataDir.dataDir.empty()) {
    // Apart, as people type it, unless the folder's name would read as an option.
    if (dataDir.dataDir.starts_with('-')) {
      words.push_back("--data-dir=" + dataDir.dataDir);
    } else {
      words.insert(words.end(), {"--data-dir", dataDir.dataDir});
    }
  }
  try {
    return pelloryCommandAsTyped(words);
  } catch (const CommandError&) {
    // Not beside a pellory (a test's own program): the name the README uses.
    words.insert(words.begin(), "pellory");
    return shellWords(words);
  }
}

void addDeviceOption(CLI::App& command, base::DeviceKind& kind) {
  kind = base::DeviceKind::Phone;
  command
      .add_option_function<std::string>(
          "--device",
          [&kind](const std::string& name) {
            kind = name == "watch" ? base::DeviceKind::Watch : base::DeviceKind::Phone;
          },
          "Which device's app group: phone (default) or watch")
      ->type_name("phone|watch")
      ->check(CLI::IsMember({"phone", "watch"}));
}

const char* deviceName(base::DeviceKind kind) {
  return kind == base::DeviceKind::Phone ? "phone" : "watch";
}

void addCalendarOptions(CLI::App& command, CalendarOptions& options) {
  command.add_option("--now", options.now, "The device clock's instant, ISO 8601 with offset (default: now)")
      ->type_name("INSTANT");
  command.add_option("--time-zone", options.timeZone, "The device's time zone (default: $TZ)")
      ->type_name("TZ");
  command.add_option("--locale", options.locale, "The device's locale (default: $LC_ALL, $LC_TIME or $LANG)")
      ->type_name("L");
}

void addLanguagesOption(CLI::App& command, CalendarOptions& options) {
  command
      .add_option("--languages", options.languages,
                  "The user's preferred languages, first choice first, such as ar,en (default: $LANGUAGE, "
                  "else the language of --locale or of the environment's locale)")
      ->type_name("L,L")
      ->check(nonEmpty("L,L"));
}

std::vector<std::string> CalendarOptions::preferredLanguages() const {
  if (!languages.empty()) return languageList(languages);
  if (!locale.empty()) checkLocale(locale);
  return calendar::preferredLanguagesFromEnvironment(locale);
}

std::vector<std::string> commandLineOf(const CalendarOptions& options) {
  std::vector<std::string> words;
  // In the joined form, so that a value that starts with a dash stays a value.
  if (!options.now.empty()) words.push_back("--now=" + options.now);
  if (!options.timeZone.empty()) words.push_back("--time-zone=" + options.timeZone);
  if (!options.locale.empty()) words.push_back("--locale=" + options.locale);
  if (!options.languages.empty()) words.push_back("--languages=" + options.languages);
  return words;
}

calendar::DeviceCalendar CalendarOptions::calendar() const {
  calendar::Instant instant = calendar::SystemWallClock().now();
  if (!now.empty()) {
    base::Result<calendar::Instant> parsed = calendar::parseInstant(now);
    if (!parsed) throw CommandError("--now: " + parsed.error().message);
    instant = *parsed;
  }
  calendar::CalendarSettings settings;
  if (!timeZone.empty()) checkTimeZone(timeZone);
  if (!locale.empty()) checkLocale(locale);
  settings.timeZone = timeZone;
  settings.locale = locale;
  return calendar::DeviceCalendar(std::move(settings), std::make_shared<calendar::FixedWallClock>(instant));
}

namespace {

// A check whose refusal names the accepted form: "expected <form>, not <text>".
CLI::Validator acceptedForm(std::string form, std::function<bool(const std::string&)> accepts) {
  return CLI::Validator(
      [form, accepts = std::move(accepts)](const std::string& text) -> std::string {
        return accepts(text) ? std::string() : "expected " + form + ", not \"" + text + "\"";
      },
      form);
}

}  // namespace

CLI::Validator finiteRange(double min, double max) {
  return acceptedForm("a number from " + CLI::detail::to_string(min) + " to " + CLI::detail::to_string(max),
                      [min, max](const std::string& text) {
                        double value = 0;
                        // Comparisons with NaN are all false, so a NaN is refused by its own test.
                        return CLI::detail::lexical_cast(text, value) && std::isfinite(value) &&
                               value >= min && value <= max;
                      });
}

CLI::Validator wellFormedText() {
  return acceptedForm("text in UTF-8",
                      [](const std::string& text) { return daymodel::isWellFormedUtf8(text); });
}

namespace {

// Whether the text shows something: a character that is neither white space, nor a control, nor one the
// fonts draw as nothing (zero-width spaces and joiners, the byte-order mark).
bool holdsVisibleCharacter(std::string_view text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  for (int32_t at = 0; at < length;) {
    UChar32 c = 0;
    U8_NEXT(bytes, at, length, c);
    if (c >= 0 && !base::isWhiteSpace(static_cast<char32_t>(c)) && u_isgraph(c) &&
        !u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT))
      return true;
  }
  return false;
}

}  // namespace

CLI::Validator visibleTitle() {
  return acceptedForm("a title in UTF-8 with a visible character", [](const std::string& text) {
    return daymodel::isWellFormedUtf8(text) && holdsVisibleCharacter(text);
  });
}

std::string fileCreationProblem(const std::string& prefix) {
  std::string probe = prefix + ".XXXXXX";
  const int fd = ::mkstemp(probe.data());
  if (fd < 0) return std::strerror(errno);
  ::close(fd);
  ::unlink(probe.c_str());
  return "";
}

CLI::Validator writableFolder() {
  return CLI::Validator(
      [](const std::string& folder) {
        if (std::string missing = CLI::ExistingDirectory(folder); !missing.empty()) return missing;
        const std::string problem =
            fileCreationProblem((std::filesystem::path(folder) / ".pellory").string());
        return problem.empty() ? problem : "cannot write into " + folder + ": " + problem;
      },
      "DIR");
}

CLI::Validator wholeRange(std::int64_t min, std::int64_t max) {
  return acceptedForm("a whole number from " + std::to_string(min) + " to " + std::to_string(max),
                      [min, max](const std::string& text) {
                        std::int64_t value = 0;
                        return CLI::detail::lexical_cast(text, value) && value >= min && value <= max;
                      });
}

std::string readInputFile(const std::string& file) {
  base::Result<std::string> content = storage::readFileContent(file);
  if (!content) throw CommandError(content.error().message);
  return std::move(content).value();
}

}  // namespace pellory::cli
