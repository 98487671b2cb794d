#include "platform/link/plist_value.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace pellory::link {
namespace {

TEST(PlistValue, EveryTypeSurvivesTheWireForm) {
  const Dictionary original{
      {"text", "Zürich ✓"},
      {"empty", ""},
      {"yes", true},
      {"no", false},
      {"small", -5},
      {"min", std::numeric_limits<std::int64_t>::min()},
      {"max", std::numeric_limits<std::int64_t>::max()},
      {"real", 2.5},
      {"data", Data{std::string("\0\x01\xff", 3)}},
      {"date", Date{789.5}},
      {"before2001", Date{-86400}},  // the plist library reads negative fractions back wrongly
      {"list", Array{1, "two", Array{}, Dictionary{}}},
      {"nested", Dictionary{{"a", Dictionary{{"b", Data{}}}}}},
  };
  auto decoded = decodeBinaryPlist(encodeBinaryPlist(original).value());
  ASSERT_TRUE(decoded.ok()) << decoded.error().message;
  EXPECT_EQ(describe(*decoded), describe(original));
  EXPECT_EQ(*decoded, original);
}

// Past 15 members, 255 objects and 64 KiB the wire form needs wider counts, references and offsets.
TEST(PlistValue, LargeAndRepetitiveDictionariesSurviveTheWireFormAndShareEqualValues) {
  Dictionary wide;
  Array many;
  for (int i = 0; i < 300; ++i) {
    const std::string key = "key " + std::to_string(i);
    if (i % 2) {
      wide.emplace(key, std::int64_t{1} << (i % 63));
    } else {
      wide.emplace(key, -i * 1000);
    }
    Dictionary item;
    item.emplace("title", "Lesen 📚 " + std::to_string(i % 7));
    item.emplace("at", Date{i * 0.25});
    many.emplace_back(std::move(item));
  }
  const Dictionary original{{"wide", wide},
                            {"many", many},
                            {"large", Data{std::string(70'000, 'x')}},
                            {"long text", std::string(40, 'a') + "é" + std::string(20, 'b')},
                            {"reals", Array{0.1, -2.0, 1e300, 3.0}}};
  const std::string bytes = encodeBinaryPlist(original).value();
  auto decoded = decodeBinaryPlist(bytes);
  ASSERT_TRUE(decoded.ok()) << decoded.error().message;
  EXPECT_EQ(*decoded, original);
  Array repeated(1000, Value(Dictionary{{"action", "toggleTask"}, {"objectID", "T1"}}));
  EXPECT_LT(encodeBinaryPlist({{"r", repeated}}).value().size(), 1000u * 20)
      << "each equal text is written once";
}

TEST(PlistValue, TextsWithANulOrIllFormedUtf8HaveNoWireForm) {
  EXPECT_TRUE(encodeBinaryPlist({{"text", "plain ✓"}}));
  EXPECT_FALSE(encodeBinaryPlist({{"text", std::string("a\0b", 3)}}));
  EXPECT_FALSE(encodeBinaryPlist({{"text", std::string("\xc3", 1)}}));
  EXPECT_FALSE(encodeBinaryPlist({{std::string("\xff"), "a key that is not UTF-8"}}));
}

TEST(PlistValue, DatesBeyondTheLibrarysRangeAreHeldAtItsEdge) {
  auto decoded = decodeBinaryPlist(encodeBinaryPlist({{"far", Date{-1e12}}, {"late", Date{3e9}}}).value());
  ASSERT_TRUE(decoded.ok()) << decoded.error().message;
  EXPECT_EQ(describe(*decoded), "{\"far\": date(-2.14748e+09), \"late\": date(2.14748e+09)}");
}

TEST(PlistValue, RefusesWhatIsNotADictionaryInBinaryForm) {
  const std::string xml = "<?xml version=\"1.0\"?><plist><dict/></plist>";
  std::string truncated = encodeBinaryPlist({{"k", "a long enough value"}}).value();
  truncated.resize(truncated.size() / 2);
  for (const std::string& bytes : {std::string(), std::string("bplist00"), xml, truncated,
                                   std::string("bplist00\xff\xff\xff\xff\xff\xff\xff\xff", 16)}) {
    EXPECT_FALSE(decodeBinaryPlist(bytes).ok()) << describe(Value(Data{bytes}));
  }
}

// A dictionary {"a": true} written by hand, with `key` as the key object's bytes.
std::string handMadeDictionary(const std::string& key) {
  std::string bytes = "bplist00";
  bytes += std::string("\xd1\x01\x02", 3);  // object 0: a dictionary of one entry (key 1, value 2)
  bytes += key;                             // object 1
  bytes += '\x09';                          // object 2: true
  const char table = static_cast<char>(bytes.size());
  bytes += std::string{'\x08', '\x0b', static_cast<char>(11 + key.size())};
  bytes += std::string(6, '\0') + "\x01\x01";
  bytes += std::string(7, '\0') + '\x03' + std::string(8, '\0') + std::string(7, '\0') + table;
  return bytes;
}

TEST(PlistValue, ATextHoldingNulIsRefusedRatherThanEndingTheProcess) {
  auto plain =
      decodeBinaryPlist(handMadeDictionary(std::string("\x51"
                                                       "a",
                                                       2)));
  ASSERT_TRUE(plain.ok()) << plain.error().message;
  EXPECT_EQ(describe(*plain), "{\"a\": true}");
  EXPECT_FALSE(decodeBinaryPlist(handMadeDictionary(std::string("\x52"
                                                                "a\0",
                                                                3)))
                   .ok());
  EXPECT_FALSE(decodeBinaryPlist(handMadeDictionary(std::string("\x61\0\0", 3))).ok()) << "UTF-16 NUL";
}

TEST(PlistValue, IllFormedTextIsRefusedSoThatWhatDecodesAlsoEncodes) {
  // A one-byte ASCII-typed string holding a byte above 0x7f.
  EXPECT_FALSE(decodeBinaryPlist(handMadeDictionary(std::string("\x51\xa0", 2))).ok());
}

TEST(PlistValue, TypedLookupTreatsMistypedAsAbsent) {
  const Dictionary message{{"action", "transcript"}, {"isFinal", "yes"}};
  const auto* action = valueAt<std::string>(message, "action");
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(*action, "transcript");
  EXPECT_EQ(valueAt<bool>(message, "isFinal"), nullptr);
  EXPECT_EQ(valueAt<std::string>(message, "missing"), nullptr);
}

}  // namespace
}  // namespace pellory::link
