#include "platform/calendar/preferred_languages.h"

#include <cstdlib>
#include <string_view>

namespace pellory::calendar {
namespace {

std::string languageOf(std::string_view locale) {
  std::string text(locale);
  text = text.substr(0, text.find_first_of(".@"));
  if (text.empty() || text == "C" || text == "POSIX") return "";
  return text;
}

}  // namespace

std::vector<std::string> preferredLanguagesFromEnvironment(std::string_view locale) {
  std::vector<std::string> languages;
  if (const char* list = std::getenv("LANGUAGE")) {
    std::string_view rest(list);
    while (!rest.empty()) {
      const auto colon = rest.find(':');
      const std::string language = languageOf(rest.substr(0, colon));
      if (!language.empty()) languages.push_back(language);
      rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
  }
  if (languages.empty() && !locale.empty()) {
    if (std::string language = languageOf(locale); !language.empty()) languages.push_back(language);
  }
  if (languages.empty()) {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
      const char* value = std::getenv(name);
      if (value == nullptr || *value == '\0') continue;
      if (std::string language = languageOf(value); !language.empty()) languages.push_back(language);
      break;
    }
  }
  if (languages.empty()) languages.push_back("en");
  return languages;
}

}  // namespace pellory::calendar
