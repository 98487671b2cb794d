#include "platform/ui/color.h"

#include <gtest/gtest.h>

#include "platform/ui/environment.h"
#include "platform/ui/inspect.h"
#include "platform/ui/layout.h"

namespace pellory::ui {
namespace {

Environment withBundle(ColorScheme scheme, std::vector<std::string> languages = {"en"}) {
  Environment env;
  env.colorScheme = scheme;
  env.preferredLanguages = std::move(languages);
  auto bundle = resources::ResourceBundle::load(std::string(PELLORY_SOURCE_DIR) + "/resources",
                                                "PelloryWidgetExtension");
  EXPECT_TRUE(bundle.ok());
  if (bundle.ok()) env.resources = std::make_shared<resources::ResourceBundle>(std::move(*bundle));
  return env;
}

TEST(ColorResolution, ByAppearanceAndName) {
  struct Case {
    Color color;
    ColorScheme scheme;
    const char* hex;
  };
  for (const auto& [color, scheme, hex] : {
           Case{Color::named("WhiteInvertable"), ColorScheme::Light, "#ffffff"},
           Case{Color::named("WhiteInvertable"), ColorScheme::Dark, "#000000"},
           Case{Color::named("TransparentGrayBackground"), ColorScheme::Light, "#8e8e9333"},
           Case{Color::named("Color-5").opacity(0.2), ColorScheme::Light, "#036d6233"},
           Case{Color::named("Color-5"), ColorScheme::Dark, "#0bd8b6"},
           Case{Color::named("Color-99"), ColorScheme::Light, "#00000000"},
           Case{Color::named("color-5"), ColorScheme::Dark, "#00000000"},
           // Every system colour in the light appearance.
           Case{Color::clear(), ColorScheme::Light, "#00000000"},
           Case{Color::black(), ColorScheme::Light, "#000000"},
           Case{Color::white(), ColorScheme::Light, "#ffffff"},
           Case{Color::gray(), ColorScheme::Light, "#8e8e93"},
           Case{Color::red(), ColorScheme::Light, "#ff383c"},
           Case{Color::pink(), ColorScheme::Light, "#ff2d55"},
           Case{Color::indigo(), ColorScheme::Light, "#6155f5"},
           Case{Color::primary(), ColorScheme::Light, "#000000"},
           Case{Color::secondary(), ColorScheme::Light, "#3c3c4399"},
           Case{Color::primary(), ColorScheme::Dark, "#ffffff"},
           Case{Color::gray().opacity(0.35), ColorScheme::Dark, "#8e8e9359"},
           Case{Color::indigo(), ColorScheme::Dark, "#6d7cff"},
       }) {
    EXPECT_EQ(hexString(color.resolve(withBundle(scheme))), hex) << color.description();
  }
}

TEST(ColorResolution, NamedColoursAreTransparentWithoutABundle) {
  EXPECT_EQ(Color::named("Color-1").resolve(Environment{}), RGBA::clear());
}

TEST(LocalizedText, FormatsTheTranslationOfTheKey) {
  FixedAdvanceTextMeasurer measurer;
  View count = LocalizedText("%lld / %lld", {3LL, 5LL});
  View today = LocalizedText("Completed today");
  for (const auto& [languages, texts] :
       std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>>{
           {{"de"}, {"3 / 5", "Heute erledigt"}},
           {{"en"}, {"3 / 5", "Completed today"}},
           {{"fr", "de-AT"}, {"3 / 5", "Heute erledigt"}},
       }) {
    auto record =
        layout(VStack({count, today}), {200, 100}, withBundle(ColorScheme::Light, languages), measurer);
    for (const auto& text : texts) EXPECT_EQ(findByText(record, text).size(), 1u) << text;
  }
}

}  // namespace
}  // namespace pellory::ui
