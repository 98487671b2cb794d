#include <gtest/gtest.h>

#include <cmath>

#include "palette/card_background.h"
#include "palette/color_dictionary.h"
#include "palette/shake_effect.h"
#include "palette/widget_background.h"
#include "platform/resources/resource_bundle.h"
#include "platform/ui/inspect.h"
#include "platform/ui/layout.h"

namespace pellory::palette {
namespace {

using namespace ui;

TEST(ShakeEffect, OffsetsFollowTheSine) {
  struct Case {
    double t;
    double x;
  };
  for (auto [t, x] :
       {Case{0, 0}, Case{1, 0}, Case{2, 0}, Case{1.0 / 6, 5}, Case{0.5, -5}, Case{1.0 / 3, 0}}) {
    auto transform = ShakeEffect(t).effectValue({100, 40});
    EXPECT_NEAR(transform.tx, x, 1e-9) << "t=" << t;
    EXPECT_EQ(transform.ty, 0);
    EXPECT_EQ(transform.a, 1);
    EXPECT_EQ(transform.d, 1);
  }
}

TEST(ShakeEffect, ItsDescriptionReadsBackAsTheSameEffect) {
  for (double t : {0.0, 1.0 / 6, 0.5, 1.0}) {
    const auto read = ShakeEffect::fromDescription(ShakeEffect(t).description());
    ASSERT_TRUE(read) << t;
    EXPECT_NEAR(read->animatableData, t, 1e-6);
    EXPECT_EQ(read->amount, 5);
    EXPECT_EQ(read->shakesPerUnit, 3);
  }
  for (const char* bad : {"", "ShakeEffect(animatableData: 1)",
                          "ShakeEffect(amount: 5, shakesPerUnit: 3, "
                          "animatableData: 1) and more",
                          "ShakeEffect(amount: nan, shakesPerUnit: 3, animatableData: 1)"}) {
    EXPECT_FALSE(ShakeEffect::fromDescription(bad)) << bad;
  }
}

TEST(ShakeEffect, MovesTheDrawingButNotTheLayout) {
  FixedAdvanceTextMeasurer measurer;
  auto record =
      layout(Rectangle().frame(40, 20).geometryEffect(ShakeEffect(1.0 / 6)), {100, 100}, {}, measurer);
  EXPECT_EQ(dumpText(record),
            "Canvas [0,0 100x100]\n"
            "  Rectangle [30,40 40x20] transform=[1 0 0 1 5 0] "
            "effect=ShakeEffect(amount: 5, shakesPerUnit: 3, animatableData: 0.166667) fill=#000000\n");
}

TEST(CardBackground, ThreeLayersOfOneContinuousShape) {
  FixedAdvanceTextMeasurer measurer;
  Environment env;
  auto bundle = std::make_shared<resources::ResourceBundle>(
      resources::ColorCatalog({{"WhiteInvertable", {{255, 255, 255, 255}, {0, 0, 0, 255}}},
                               {"Color-5", {{0, 128, 255, 255}, {0, 128, 255, 255}}}}),
      std::map<std::string, resources::StringTable>{});
  env.resources = bundle;
  auto record =
      layout(Text("Run").background(cardBackground(Color::named("Color-5"))), {60, 30}, env, measurer);
  EXPECT_EQ(
      dumpText(record),
      "Canvas [0,0 60x30]\n"
      "  ZStack [17.25,4.8 25.5x20.4] layer=background\n"
      "    RoundedRectangle(12, continuous) [17.25,4.8 25.5x20.4] opacity=0.25 fill=#ffffff40\n"
      "    RoundedRectangle(12, continuous) [17.25,4.8 25.5x20.4] opacity=0.2 fill=#0080ff33\n"
      "    RoundedRectangle(12, continuous) [17.25,4.8 25.5x20.4] opacity=0.05 fill=#8e8e930d lineWidth=1\n"
      "  Text \"Run\" [17.25,4.8 25.5x20.4] color=#000000 font=Inter 17 regular\n");
}

TEST(WidgetBackground, ContainerBackgroundFromVersion17) {
  FixedAdvanceTextMeasurer measurer;
  struct Case {
    PlatformVersion version;
    const char* layer;
  };
  for (auto [version, layer] : {Case{{16, 4}, "background"}, Case{{17, 0}, "containerBackground"}}) {
    Environment env;
    env.platformVersion = version;
    auto record = layout(widgetBackground(Text("A"), Color::red()), {40, 40}, env, measurer);
    auto colors = findByRole(record, "Color");
    ASSERT_EQ(colors.size(), 1u);
    const auto& background = record.nodes[static_cast<std::size_t>(colors[0])];
    EXPECT_EQ(background.layer, layer) << version.major;
    // A container background covers the whole widget; an ordinary one only the content.
    EXPECT_EQ(background.frame.width, version.major >= 17 ? 40 : 8.5);
  }
}

// What a view filled with each shared colour shows, light and dark, with the item views' catalogue.
TEST(ColorDictionary, ViewsShowTheCataloguesColoursForTheSharedNames) {
  FixedAdvanceTextMeasurer measurer;
  Environment environment;
  environment.resources = std::make_shared<const resources::ResourceBundle>(
      resources::ResourceBundle::load(resources::defaultResourcesRoot(), "PelloryWidgetExtension").value());
  const struct {
    const Color& color;
    ColorScheme scheme;
    const char* shown;
  } cases[] = {
      {ColorDictionary::transparentGrayBackground(), ColorScheme::Light, "opacity=0.2 fill=#8e8e9333"},
      {ColorDictionary::transparentGrayBackground(), ColorScheme::Dark, "opacity=0.28 fill=#8e8e9347"},
      {ColorDictionary::whiteInvertable(), ColorScheme::Light, "fill=#ffffff"},
      {ColorDictionary::whiteInvertable(), ColorScheme::Dark, "fill=#000000"},
  };
  for (const auto& [color, scheme, shown] : cases) {
    environment.colorScheme = scheme;
    EXPECT_EQ(dumpText(layout(Rectangle().fill(color), {10, 10}, environment, measurer)),
              "Canvas [0,0 10x10]\n  Rectangle [0,0 10x10] " + std::string(shown) + "\n")
        << shown;
  }
  EXPECT_EQ(&ColorDictionary::whiteInvertable(), &ColorDictionary::whiteInvertable());
}

}  // namespace
}  // namespace pellory::palette
