#include "platform/ui/animation.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pellory::ui {
namespace {

TEST(Animation, FractionOverTime) {
  struct Case {
    const char* name;
    Animation animation;
    double elapsed;
    double fraction;
  };
  const Case cases[] = {
      {"ease out starts at 0", Animation::easeOut(0.25), 0, 0},
      {"ease out rests at its duration", Animation::easeOut(0.25), 0.25, 1},
      {"ease out is past half at half time", Animation::easeOut(0.25), 0.125, 0.685},
      {"ease in out is symmetric", Animation::easeInOut(0.7), 0.35, 0.5},
      {"linear", Animation::linear(2), 0.5, 0.25},
      {"critically damped default spring", Animation::defaultAnimation(), 0.275, 0.8196},
      {"a spring is logically done after its response", Animation::spring(0.45, 0.78), 0.45, 1},
      {"autoreverse runs the second pass backwards", Animation::easeInOut(0.7).repeatForever(), 1.05, 0.5},
      {"and the third forwards again", Animation::easeInOut(0.7).repeatForever(), 1.4, 0},
      {"forever never finishes", Animation::linear(1).repeatForever(), 100.25, 0.25},
      {"one repetition has no reverse pass", Animation::defaultAnimation().repeated(1), 0.6, 1},
  };
  for (const auto& c : cases) EXPECT_NEAR(c.animation.fraction(c.elapsed), c.fraction, 0.01) << c.name;
}

TEST(Animation, UnderdampedSpringOvershoots) {
  Animation bouncy = Animation::spring(0.5, 0.45, 0.5);
  EXPECT_GT(bouncy.fraction(0.25), 1.1);
  EXPECT_LT(Animation::spring(0.5, 1.0).fraction(0.25), 1);
}

TEST(Animation, LogicalDuration) {
  EXPECT_DOUBLE_EQ(Animation::defaultAnimation().repeated(1).logicalDuration(), 0.55);
  EXPECT_DOUBLE_EQ(Animation::easeOut(0.25).logicalDuration(), 0.25);
  EXPECT_DOUBLE_EQ(Animation::easeInOut(0.7).repeated(3).logicalDuration(), 2.1);
  EXPECT_TRUE(std::isinf(Animation::easeInOut(0.7).repeatForever().logicalDuration()));
}

TEST(Animation, Descriptions) {
  EXPECT_EQ(Animation::spring(0.5, 0.45, 0.5).description(),
            "spring(response: 0.5, dampingFraction: 0.45, blendDuration: 0.5)");
  EXPECT_EQ(Animation::easeInOut(0.7).repeatForever().description(),
            "easeInOut(0.7) repeatForever(autoreverses)");
  EXPECT_EQ(Animation::defaultAnimation().repeated(1).description(), "default repeatCount(1, autoreverses)");
  EXPECT_EQ(Transition::opacity().combined(Transition::scale(0.2, UnitPoint::bottomTrailing())).description(),
            "opacity+scale(0.2, bottomTrailing)");
  EXPECT_EQ(Transition::move(Edge::Bottom).combined(Transition::opacity()).description(),
            "move(bottom)+opacity");
  EXPECT_EQ(ContentTransition::numericText().description(), "numericText");
}

TEST(Animation, ADescriptionReadsBackAsTheAnimationItNames) {
  for (const Animation& animation :
       {Animation::defaultAnimation(), Animation::defaultAnimation().repeated(1), Animation::linear(0.2),
        Animation::easeIn(), Animation::easeOut(0.25).repeated(3, false),
        Animation::easeInOut(0.7).repeatForever(), Animation::spring(0.5, 0.45, 0.5),
        Animation::spring(0.45, 0.78, 0).repeatForever(false)}) {
    EXPECT_EQ(Animation::fromDescription(animation.description()), animation) << animation.description();
  }
  for (const char* bad : {"", "spring", "spring(response: 0.5)", "linear()", "linear(x)", "linear(0.2",
                          "default repeatCount(0, autoreverses)", "default repeatCount(2, backwards)",
                          "default repeatForever", "bounce(0.2)", "easeIn(nan)"}) {
    EXPECT_FALSE(Animation::fromDescription(bad)) << bad;
  }
}

TEST(Animation, ATransitionsDescriptionReadsBackAsTheTransitionItNames) {
  for (const Transition& transition :
       {Transition::identity(), Transition::opacity(), Transition::scale(),
        Transition::opacity().combined(Transition::scale(0.2, UnitPoint::bottomTrailing())),
        Transition::move(Edge::Bottom).combined(Transition::opacity()), Transition::move(Edge::Leading)}) {
    EXPECT_EQ(Transition::fromDescription(transition.description()), transition) << transition.description();
  }
  for (const char* bad :
       {"", "+", "opacity+", "scale(0.2)", "scale(0.2, middle)", "move(sideways)", "fade"}) {
    EXPECT_FALSE(Transition::fromDescription(bad)) << bad;
  }
}

}  // namespace
}  // namespace pellory::ui
