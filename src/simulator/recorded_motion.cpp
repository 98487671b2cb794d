#include "simulator/recorded_motion.h"

#include <algorithm>
#include <cmath>

#include "palette/shake_effect.h"
#include "platform/ui/animation.h"

namespace pellory::simulator {
namespace {

// Frames of one node in two layouts differ by less than this when the node stayed where it was.
constexpr double kSamePlace = 0.5;

bool samePlace(const ui::Rect& a, const ui::Rect& b) {
  return std::abs(a.x - b.x) <= kSamePlace && std::abs(a.y - b.y) <= kSamePlace &&
         std::abs(a.width - b.width) <= kSamePlace && std::abs(a.height - b.height) <= kSamePlace;
}

bool contains(const ui::Rect& outer, const ui::Rect& inner) {
  return inner.x >= outer.x - kSamePlace && inner.y >= outer.y - kSamePlace &&
         inner.x + inner.width <= outer.x + outer.width + kSamePlace &&
         inner.y + inner.height <= outer.y + outer.height + kSamePlace;
}

// The curve's fraction at every frame time from the start through its logical end (the last is 1).
std::vector<double> fractionsOf(const ui::Animation& animation) {
  const int last = static_cast<int>(std::ceil(animation.logicalDuration() * kMotionFramesPerSecond));
  std::vector<double> fractions;
  for (int frame = 0; frame <= last; ++frame)
    fractions.push_back(animation.fraction(frame / kMotionFramesPerSecond));
  return fractions;
}

// The node's geometry effect moving its value from the old one to the new one: each frame's transform
// is the effect at the value between, taken relative to the effect at the new value that the picture
// already shows.
std::optional<Motion> effectMotion(const AnimatedNode& before, const AnimatedNode& after,
                                   const std::vector<double>& fractions) {
  const auto from = palette::ShakeEffect::fromDescription(before.effect);
  const auto to = palette::ShakeEffect::fromDescription(after.effect);
  if (!from || !to) return std::nullopt;
  const ui::Size size{after.frame.width, after.frame.height};
  const auto shown = to->effectValue(size).about(after.frame.origin()).inverted();
  if (!shown) return std::nullopt;
  Motion motion{after.frame, false, after.effect + " " + after.animation, {}};
  for (const double fraction : fractions) {
    palette::ShakeEffect between = *to;
    between.animatableData = from->animatableData + (to->animatableData - from->animatableData) * fraction;
    motion.frames.push_back({between.effectValue(size).about(after.frame.origin()).after(*shown), 1});
  }
  return motion;
}

// A view coming in with its transition: it grows, fades or slides from where the transition starts.
std::optional<Motion> enteringMotion(const TransitionNode& entering, const std::string& curve,
                                     const std::vector<double>& fractions) {
  const auto transition = ui::Transition::fromDescription(entering.transition);
  if (!transition) return std::nullopt;
  const ui::Rect& region = entering.frame;
  Motion motion{region, true, "enter " + entering.transition + " " + curve, {}};
  for (const double fraction : fractions) {
    Motion::Frame frame;
    for (const ui::Transition::Part& part : transition->parts) {
      switch (part.kind) {
        case ui::Transition::Kind::Identity:
          break;
        case ui::Transition::Kind::Opacity:
          frame.opacity *= std::clamp(fraction, 0.0, 1.0);
          break;
        case ui::Transition::Kind::Scale: {
          const double scale = part.scale + (1 - part.scale) * fraction;
          const ui::Point anchor{region.x + part.anchor.x * region.width,
                                 region.y + part.anchor.y * region.height};
          frame.transform = ui::AffineTransform::scale(scale, scale).about(anchor).after(frame.transform);
          break;
        }
        case ui::Transition::Kind::Move: {
          const double away = 1 - fraction;
          const double dx = part.edge == ui::Edge::Leading    ? -region.width * away
                            : part.edge == ui::Edge::Trailing ? region.width * away
                                                              : 0;
          const double dy = part.edge == ui::Edge::Top      ? -region.height * away
                            : part.edge == ui::Edge::Bottom ? region.height * away
                                                            : 0;
          frame.transform = ui::AffineTransform::translation(dx, dy).after(frame.transform);
          break;
        }
      }
    }
    motion.frames.push_back(frame);
  }
  return motion;
}

Motion blendMotion(const AnimatedNode& after, const std::vector<double>& fractions) {
  Motion motion{after.frame, true, "blend " + after.animation, {}};
  for (const double fraction : fractions) motion.frames.push_back({{}, std::clamp(fraction, 0.0, 1.0)});
  return motion;
}

bool wasThere(const TransitionNode& node, const std::vector<TransitionNode>& before) {
  return std::any_of(before.begin(), before.end(), [&](const TransitionNode& old) {
    return old.transition == node.transition && samePlace(old.frame, node.frame);
  });
}

}  // namespace

std::vector<Motion> motionsBetween(const std::vector<AnimatedNode>& before,
                                   const std::vector<AnimatedNode>& after,
                                   const std::vector<TransitionNode>& transitionsBefore,
                                   const std::vector<TransitionNode>& transitionsAfter) {
  std::vector<Motion> motions;
  for (const AnimatedNode& node : after) {
    const auto old = std::find_if(before.begin(), before.end(), [&](const AnimatedNode& candidate) {
      return candidate.animation == node.animation && samePlace(candidate.frame, node.frame);
    });
    if (old == before.end() || old->value == node.value) continue;
    const auto curve = ui::Animation::fromDescription(node.animation);
    if (!curve || !std::isfinite(curve->logicalDuration())) continue;
    const std::vector<double> fractions = fractionsOf(*curve);
    if (!node.effect.empty()) {
      if (auto moved = effectMotion(*old, node, fractions)) {
        motions.push_back(std::move(*moved));
        continue;
      }
    }
    bool entered = false;
    for (const TransitionNode& coming : transitionsAfter) {
      if (!contains(node.frame, coming.frame) || wasThere(coming, transitionsBefore)) continue;
      if (auto entering = enteringMotion(coming, node.animation, fractions)) {
        motions.push_back(std::move(*entering));
        entered = true;
      }
    }
    if (!entered) motions.push_back(blendMotion(node, fractions));
  }
  return motions;
}

}  // namespace pellory::simulator
