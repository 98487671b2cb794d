#include "platform/calendar/preferred_languages.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace pellory::calendar {
namespace {

TEST(PreferredLanguages, ComeFromLanguageThenTheLocale) {
  struct Case {
    const char* language;
    const char* lcAll;
    const char* deviceLocale;  // the run's own locale; empty when it names none
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"de:fr", "en_US.UTF-8", "", {"de", "fr"}},
      {nullptr, "de_AT.UTF-8", "", {"de_AT"}},
      {nullptr, "C", "", {"en"}},
      {"", "POSIX", "", {"en"}},
      // The device's locale speaks for the language when LANGUAGE does not.
      {nullptr, "en_US.UTF-8", "de_DE.UTF-8", {"de_DE"}},
      {"", "C", "th_TH@calendar=buddhist", {"th_TH"}},
      {"ar:en", "en_US.UTF-8", "de_DE", {"ar", "en"}},
      {nullptr, "de_DE.UTF-8", "C", {"de_DE"}},
  };
  for (const Case& c : cases) {
    c.language ? ::setenv("LANGUAGE", c.language, 1) : ::unsetenv("LANGUAGE");
    ::setenv("LC_ALL", c.lcAll, 1);
    EXPECT_EQ(preferredLanguagesFromEnvironment(c.deviceLocale), c.expected)
        << c.lcAll << " with locale " << c.deviceLocale;
  }
  ::unsetenv("LANGUAGE");
  ::unsetenv("LC_ALL");
}

}  // namespace
}  // namespace pellory::calendar
