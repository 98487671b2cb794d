#include "simulator/recorded_motion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/ui/animation.h"
#include "simulator/page_json.h"

namespace pellory::simulator {
namespace {

const ui::Rect kRow{8, 80, 182, 36};
const ui::Rect kScreen{0, 0, 198, 242};
const std::string kShake = "default repeatCount(1, autoreverses)";

AnimatedNode shakingRow(double amount) {
  char effect[96];
  std::snprintf(effect, sizeof effect, "ShakeEffect(amount: 5, shakesPerUnit: 3, animatableData: %g)",
                amount);
  return {kRow, kShake, amount == 0 ? "0" : "1", effect, ""};
}

TEST(RecordedMotion, ARowsShakePlaysItsEffectAtTheCurvesFractions) {
  const auto motions = motionsBetween({shakingRow(0)}, {shakingRow(1)}, {}, {});
  ASSERT_EQ(motions.size(), 1u);
  const Motion& shake = motions.front();
  EXPECT_FALSE(shake.overPrevious) << "the row moves as a whole";
  EXPECT_EQ(shake.region, kRow);
  const ui::Animation curve = *ui::Animation::fromDescription(kShake);
  ASSERT_EQ(shake.frames.size(),
            std::size_t(std::ceil(curve.logicalDuration() * kMotionFramesPerSecond)) + 1);
  double widest = 0;
  for (std::size_t frame = 0; frame < shake.frames.size(); ++frame) {
    const double fraction = curve.fraction(double(frame) / kMotionFramesPerSecond);
    const ui::AffineTransform& moved = shake.frames[frame].transform;
    EXPECT_NEAR(moved.tx, 5 * std::sin(3 * std::numbers::pi * fraction), 1e-9) << frame;
    EXPECT_EQ(moved.ty, 0);
    widest = std::max(widest, std::abs(moved.tx));
  }
  EXPECT_GT(widest, 4) << "it shakes";
  EXPECT_TRUE(shake.frames.back().transform.isIdentity()) << "and ends where the still picture has it";
}

TEST(RecordedMotion, AChangedValueWithoutEffectBlendsTheOldPictureIntoTheNew) {
  const std::string spring = "spring(response: 0.5, dampingFraction: 0.45, blendDuration: 0.5)";
  const auto motions =
      motionsBetween({{kRow, spring, "off", "", ""}}, {{kRow, spring, "on", "", ""}}, {}, {});
  ASSERT_EQ(motions.size(), 1u);
  EXPECT_TRUE(motions.front().overPrevious);
  EXPECT_EQ(motions.front().frames.front().opacity, 0);
  EXPECT_EQ(motions.front().frames.back().opacity, 1);
  for (const Motion::Frame& frame : motions.front().frames) {
    EXPECT_TRUE(frame.transform.isIdentity());
    EXPECT_LE(frame.opacity, 1) << "an overshooting spring does not show more than the new picture";
  }
}

TEST(RecordedMotion, AViewThatComesInWithItsTransitionGrowsFromItsAnchor) {
  const std::string presentation = "spring(response: 0.45, dampingFraction: 0.78, blendDuration: 0)";
  const std::string transition = "opacity+scale(0.2, bottomTrailing)";
  const ui::Rect button{156, 200, 38, 38};
  const auto motions =
      motionsBetween({{kScreen, presentation, "false", "", ""}}, {{kScreen, presentation, "true", "", ""}},
                     {{button, transition}}, {{kScreen, transition}});
  ASSERT_EQ(motions.size(), 1u) << "the layer that went keeps no place to play in";
  const Motion& entering = motions.front();
  EXPECT_EQ(entering.region, kScreen);
  EXPECT_TRUE(entering.overPrevious);
  const ui::AffineTransform first = entering.frames.front().transform;
  EXPECT_DOUBLE_EQ(first.a, 0.2);
  EXPECT_DOUBLE_EQ(first.apply({198, 242}).x, 198) << "the bottom-trailing corner stays put";
  EXPECT_DOUBLE_EQ(first.apply({198, 242}).y, 242);
  EXPECT_EQ(entering.frames.front().opacity, 0);
  EXPECT_TRUE(entering.frames.back().transform.isIdentity());
  EXPECT_EQ(entering.frames.back().opacity, 1);
}

TEST(RecordedMotion, NothingPlaysWithoutAChangeOfTheWatchedValueInAFiniteCurve) {
  const std::string forever = "easeInOut(0.7) repeatForever(autoreverses)";
  const struct {
    const char* why;
    AnimatedNode before;
    AnimatedNode after;
  } cases[] = {
      {"same value", shakingRow(1), shakingRow(1)},
      {"another place", shakingRow(0), {{8, 130, 182, 36}, kShake, "1", shakingRow(1).effect, ""}},
      {"another curve", shakingRow(0), {kRow, "easeIn(0.35)", "1", "", ""}},
      {"forever", {kRow, forever, "a", "", ""}, {kRow, forever, "b", "", ""}},
      {"unreadable curve", {kRow, "wobble(2)", "a", "", ""}, {kRow, "wobble(2)", "b", "", ""}},
  };
  for (const auto& tried : cases) {
    EXPECT_TRUE(motionsBetween({tried.before}, {tried.after}, {}, {}).empty()) << tried.why;
  }
}

TEST(RecordedMotion, ATreeSummaryKeepsItsAnimatedAndTransitionNodes) {
  const std::string shake = "ShakeEffect(amount: 5, shakesPerUnit: 3, animatableData: 1)";
  const auto summary = summarizeTree(
      R"json({"canvas":{"width":198,"height":242},"nodes":[)json"
      R"json({"role":"HStack","frame":[8,80,182,36],"attributes":{"animation":"default value=1","effect":")json" +
      shake +
      R"json("}},{"role":"ZStack","frame":[0,0,198,242],"attributes":{"transition":"opacity"}},)json"
      R"json({"role":"Circle","frame":[1,2,3,4],"attributes":{"animation":"no value"}}]})json");
  ASSERT_TRUE(summary);
  EXPECT_EQ(summary->animated, (std::vector<AnimatedNode>{{kRow, "default", "1", shake, ""}}));
  EXPECT_EQ(summary->transitions, (std::vector<TransitionNode>{{kScreen, "opacity"}}));
}

}  // namespace
}  // namespace pellory::simulator
