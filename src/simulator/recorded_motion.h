#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/geometry.h"

namespace pellory::simulator {

// A node of a laid-out tree that declared an animation: the curve it changes in and the value it
// watches, with the geometry effect and the transition recorded on it, if any. As the layout record
// writes them (attributes "animation" = "CURVE value=VALUE", "effect", "transition").
struct AnimatedNode {
  ui::Rect frame;
  std::string animation;  // the curve's description
  std::string value;
  std::string effect;
  std::string transition;
  bool operator==(const AnimatedNode&) const = default;
};

// A node that enters and leaves with a transition.
struct TransitionNode {
  ui::Rect frame;
  std::string transition;
  bool operator==(const TransitionNode&) const = default;
};

// What a page plays between a surface's previous picture and its new one, drawn at the curve's
// fractions: at every frame, the region of the new picture is drawn with the frame's transform (in the
// surface's points) and opacity, over the previous picture's region (`overPrevious`) or over nothing
// (the region moves as a whole). After the last frame the new picture stands as it was rendered.
struct Motion {
  struct Frame {
    ui::AffineTransform transform;
    double opacity = 1;
  };
  ui::Rect region;
  bool overPrevious = true;
  std::string what;  // "ShakeEffect …", "enter opacity+scale(…)", "blend" — then the curve
  std::vector<Frame> frames;
};

inline constexpr double kMotionFramesPerSecond = 60;

// The motions from one tree to the next: every animated node whose watched value changed plays in its
// own curve, as its geometry effect moved from the old value to the new one, or as the nodes with a
// transition that came inside it enter, or else as a blend of the old picture into the new. Curves that
// repeat forever and descriptions that do not read play nothing.
std::vector<Motion> motionsBetween(const std::vector<AnimatedNode>& before,
                                   const std::vector<AnimatedNode>& after,
                                   const std::vector<TransitionNode>& transitionsBefore,
                                   const std::vector<TransitionNode>& transitionsAfter);

}  // namespace pellory::simulator
