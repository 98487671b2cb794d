#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/layout_record.h"

namespace pellory::ui {

// Node indices in pre-order.
std::vector<int> findByText(const LayoutRecord& record, std::string_view text);
std::vector<int> findByRole(const LayoutRecord& record, std::string_view role);
std::vector<int> findById(const LayoutRecord& record, std::string_view identifier);

// One line per node, indented by depth:
//   Text "17 Dec" [12,8 60x22] font=Inter 18 medium color=#000000
// Frames in points with at most two decimals; transforms, opacity, layers and attributes follow.
std::string dumpText(const LayoutRecord& record);
// The same as a JSON document: {"canvas": {...}, "nodes": [{"role": …, "frame": […], …}]}.
std::string dumpJSON(const LayoutRecord& record);

}  // namespace pellory::ui
