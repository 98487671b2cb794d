#include "platform/calendar/preferred_languages.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace pellory::calendar {
namespace {

TEST(PreferredLanguages, ComeFromLanguageThenTheLocale) {
  struct Case {
    const char* language;
    const char* lcAll;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"de:fr", "en_US.UTF-8", {"de", "fr"}},
      {nullptr, "de_AT.UTF-8", {"de_AT"}},
      {nullptr, "C", {"en"}},
      {"", "POSIX", {"en"}},
  };
  for (const Case& c : cases) {
    c.language ? ::setenv("LANGUAGE", c.language, 1) : ::unsetenv("LANGUAGE");
    ::setenv("LC_ALL", c.lcAll, 1);
    EXPECT_EQ(preferredLanguagesFromEnvironment(), c.expected) << c.lcAll;
  }
  ::unsetenv("LANGUAGE");
  ::unsetenv("LC_ALL");
}

}  // namespace
}  // namespace pellory::calendar
