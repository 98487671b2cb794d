#include "platform/base/white_space.h"

#include <gtest/gtest.h>

#include <string>

namespace pellory::base {
namespace {

TEST(WhiteSpace, TrimsEveryUnicodeBlankAndNothingElse) {
  struct Case {
    std::string text;
    std::string trimmed;
  };
  const Case cases[] = {
      {"", ""},
      {" \t\n\r\v\f", ""},
      {"\u3000", ""},                            // ideographic space
      {"\u00A0buy milk\u00A0", "buy milk"},      // no-break space
      {"\u2003\u2028call\u2029\u0085", "call"},  // em space, line and paragraph separators, NEL
      {"\u202F\u205F\u1680 x \u200A", "x"},      // narrow no-break, mathematical, ogham, hair
      {"\u200Bx\uFEFF", "\u200Bx\uFEFF"},        // zero-width space and BOM are not blank
      {"a\u3000b", "a\u3000b"},                  // blanks inside stay
      {"\u3000水を飲む\u3000", "水を飲む"},
      {"\xE3\x80", "\xE3\x80"},  // a cut-off sequence is not taken for a blank
      {"x\x80", "x\x80"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(trimmedWhiteSpace(c.text), c.trimmed) << '"' << c.text << '"';
  }
}

TEST(WhiteSpace, NamesTheWhiteSpaceProperty) {
  int count = 0;
  for (char32_t c = 0; c < 0x110000; ++c) count += isWhiteSpace(c) ? 1 : 0;
  EXPECT_EQ(count, 25) << "Unicode's White_Space property has 25 characters";
  EXPECT_FALSE(isWhiteSpace(0x180E)) << "the Mongolian vowel separator left White_Space in Unicode 6.3";
}

}  // namespace
}  // namespace pellory::base
