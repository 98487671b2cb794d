#include <gtest/gtest.h>

#include <filesystem>

#include "platform/resources/resource_bundle.h"
#include "platform/resources/string_format.h"

namespace pellory::resources {
namespace {

const std::string kRoot = std::string(PELLORY_SOURCE_DIR) + "/resources";

TEST(ColorCatalog, ReadsLightAndDarkValues) {
  auto catalog =
      ColorCatalog::parse(R"({"A": {"light": "#ff0000", "dark": "#00ff0080"}, "B": {"light": "#0000FF"}})");
  ASSERT_TRUE(catalog.ok()) << catalog.error().message;
  EXPECT_EQ(catalog->find("A"), (NamedColor{{255, 0, 0, 255}, {0, 255, 0, 128}}));
  EXPECT_EQ(catalog->find("B"), (NamedColor{{0, 0, 255, 255}, {0, 0, 255, 255}}));
  EXPECT_EQ(catalog->find("Missing"), std::nullopt);
}

TEST(ColorCatalog, RefusesMalformedEntries) {
  struct Case {
    const char* json;
    const char* message;
  };
  for (auto [json, message] : {
           Case{"[]", "colour catalogue: expected an object of named colours"},
           Case{R"({"A": "#fff"})", "A: expected {\"light\": …, \"dark\": …}"},
           Case{R"({"A": {"light": "#12345"}})", "A.light: not a colour: #12345"},
           Case{R"({"A": {"light": "#123456", "dark": 5}})", "A.dark: expected a \"#rrggbb\" text"},
           Case{R"({"A": )", "colour catalogue: Invalid value. at offset 6"},
       }) {
    auto catalog = ColorCatalog::parse(json);
    ASSERT_FALSE(catalog.ok()) << json;
    EXPECT_EQ(catalog.error().message, message);
  }
}

TEST(StringTable, ParsesTheStringsFormat) {
  auto table = StringTable::parse(
      "/* a comment\n over lines */\n"
      "\"Today\" = \"Heute\";\n"
      "// a line comment\n"
      "\"say \\\"hi\\\"\" = \"sag\\n\\\"hallo\\\"\";\n");
  ASSERT_TRUE(table.ok()) << table.error().message;
  EXPECT_EQ(table->find("Today"), "Heute");
  EXPECT_EQ(table->find("say \"hi\""), "sag\n\"hallo\"");
}

TEST(StringTable, ReportsTheLineOfAnError) {
  struct Case {
    const char* text;
    const char* message;
  };
  for (auto [text, message] : {
           Case{"\"a\" = \"b\"\n\"c\" = \"d\";", "line 2: expected ; after the value"},
           Case{"\"a\" \"b\";", "line 1: expected = after the key"},
           Case{"\"a\" = \"b;", "line 1: quoted text never ends"},
           Case{"/* open", "line 1: comment never ends"},
           Case{"\"a\\q\" = \"b\";", "line 1: unknown escape \\q"},
       }) {
    auto table = StringTable::parse(text);
    ASSERT_FALSE(table.ok()) << text;
    EXPECT_EQ(table.error().message, message);
  }
}

TEST(ResourceBundle, LooksUpTheFirstPreferredLanguageItHas) {
  auto bundle = ResourceBundle::load(kRoot, "PelloryWidgetExtension");
  ASSERT_TRUE(bundle.ok()) << bundle.error().message;
  struct Case {
    std::vector<std::string> preferred;
    const char* key;
    const char* text;
  };
  for (const auto& [preferred, key, text] : {
           Case{{"de-DE"}, "Completed today", "Heute erledigt"},
           Case{{"de_CH.UTF-8"}, "out of", "von"},
           Case{{"fr", "de"}, "Today", "Heute"},
           Case{{"fr"}, "Today", "Today"},
           Case{{"en", "de"}, "Today", "Today"},
           Case{{}, "Today", "Today"},
           Case{{"ar-EG", "en"}, "out of", "من"},
           Case{{"de"}, "a key nobody translated", "a key nobody translated"},
           Case{{"en"},
                "Limit Caffeine long two lines title",
                "Limit caffeine after lunch and drink water instead"},
       }) {
    EXPECT_EQ(bundle->localized(key, preferred), text) << key;
  }
}

TEST(ResourceBundle, EveryDeliverableHasThePalette) {
  for (const char* deliverable : {"PelloryWidgetExtension", "PelloryWatch", "PelloryWatchWidgetExtension"}) {
    auto bundle = ResourceBundle::load(kRoot, deliverable);
    ASSERT_TRUE(bundle.ok()) << bundle.error().message;
    for (int i = 1; i <= 12; ++i) {
      EXPECT_TRUE(bundle->colors().find("Color-" + std::to_string(i))) << deliverable << " Color-" << i;
    }
    for (const char* name :
         {"WidgetBackground", "TransparentGrayBackground", "WhiteInvertable", "BlackInvertable"}) {
      EXPECT_TRUE(bundle->colors().find(name)) << deliverable << " " << name;
    }
    EXPECT_EQ(bundle->languages(), (std::vector<std::string>{"ar", "de", "en"})) << deliverable;
  }
}

// A key translated into one language and not another would show English beside the translation.
TEST(ResourceBundle, EveryTranslationCoversTheSameKeys) {
  auto keys = [](const std::string& path) {
    std::vector<std::string> out;
    auto table = StringTable::load(path);
    EXPECT_TRUE(table.ok()) << path;
    if (table.ok())
      for (const auto& entry : table->entries()) out.push_back(entry.first);
    return out;
  };
  for (const char* deliverable : {"PelloryWidgetExtension", "PelloryWatch", "PelloryWatchWidgetExtension"}) {
    const std::string strings = kRoot + "/" + deliverable + "/strings/";
    EXPECT_EQ(keys(strings + "ar.strings"), keys(strings + "de.strings")) << deliverable;
  }
}

// Every deliverable draws an item's colour name the same way.
TEST(ResourceBundle, ItemColoursAreTheSameInEveryDeliverable) {
  auto phone = ResourceBundle::load(kRoot, "PelloryWidgetExtension");
  ASSERT_TRUE(phone.ok()) << phone.error().message;
  for (const char* deliverable : {"PelloryWatch", "PelloryWatchWidgetExtension"}) {
    auto bundle = ResourceBundle::load(kRoot, deliverable);
    ASSERT_TRUE(bundle.ok()) << bundle.error().message;
    for (int i = 1; i <= 12; ++i) {
      const std::string name = "Color-" + std::to_string(i);
      EXPECT_EQ(bundle->colors().find(name), phone->colors().find(name)) << deliverable << " " << name;
    }
  }
}

TEST(ResourceBundle, FailsWithoutACatalogue) {
  auto bundle = ResourceBundle::load(kRoot, "NoSuchDeliverable");
  ASSERT_FALSE(bundle.ok());
  EXPECT_NE(bundle.error().message.find("NoSuchDeliverable/colours.json"), std::string::npos);
}

// Every program says the same of resources that are not there: which folder, and how to put it back.
TEST(ResourcesFolder, IsThereForEveryPartElseNamesTheMissingFolderAndTheWayBack) {
  for (const char* part :
       {"PelloryWidgetExtension", "PelloryWatch", "PelloryWatchWidgetExtension", "simulator"}) {
    const base::Result<std::string> folder = resourcesFolder(part);
    ASSERT_TRUE(folder) << folder.error().message;
    EXPECT_EQ(std::filesystem::path(*folder).filename(), part);
  }
  const base::Result<std::string> missing = resourcesFolder("NoSuchDeliverable");
  ASSERT_FALSE(missing);
  EXPECT_EQ(
      missing.error().message,
      "the resources are missing: " +
          (std::filesystem::path(defaultResourcesRoot()) / "NoSuchDeliverable").string() +
          " is not there (an installed pellory reads PREFIX/share/pellory/resources; scripts/install.sh puts "
          "them back)");
}

TEST(FormatString, FillsPlaceholders) {
  struct Case {
    const char* format;
    std::vector<FormatValue> arguments;
    const char* text;
  };
  for (const auto& [format, arguments, text] : {
           Case{"%lld out of %lld", {3LL, 5LL}, "3 out of 5"},
           Case{"%lld / %lld", {0LL, 12LL}, "0 / 12"},
           Case{"%2$lld von %1$lld", {5LL, 3LL}, "3 von 5"},
           Case{"%@: %d%%", {std::string("Done"), 80LL}, "Done: 80%"},
           Case{"%lld and %lld", {7LL}, "7 and %lld"},
           Case{"%@", {1LL}, "%@"},
           Case{"%3$lld", {1LL}, "%3$lld"},
           Case{"100%", {}, "100%"},
       }) {
    EXPECT_EQ(formatString(format, arguments), text) << format;
  }
}

}  // namespace
}  // namespace pellory::resources
