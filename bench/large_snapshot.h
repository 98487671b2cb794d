#pragma once

#include <string>

#include "daymodel/widget_sharable.h"

namespace pellory::bench {

// How big a generated snapshot is. The default is a heavy user's phone after a few years: 300 goals with
// 1,000 days of history each and 2,000 tasks, about 6 MB of JSON.
struct LargeSnapshotShape {
  int goals = 300;
  int doneDaysPerGoal = 1000;
  int tasks = 2000;
};

// A snapshot document as the phone application writes one: members in its own order, "doneDays" in hash
// order rather than sorted, slashes escaped, titles in several scripts. The same shape always gives the
// same bytes.
std::string largeSnapshotJson(LargeSnapshotShape shape = {});

// The snapshot sizes of a scaling table, by index: about 15 KB, 240 KB, 6 MB (the large snapshot) and 24 MB,
// all of one heavy user's proportions.
LargeSnapshotShape scalingShape(int index);
inline constexpr int kScalingShapes = 4;

// The records of largeSnapshotJson(shape).
daymodel::WidgetSharable largeSnapshot(LargeSnapshotShape shape = {});

}  // namespace pellory::bench
