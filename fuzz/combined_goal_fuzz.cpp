// Any bytes: the list-item reader either refuses them or gives an item that writes back to a document
// that reads again into an equal item.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "daymodel/snapshot_json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto decoded = pellory::daymodel::decodeCombinedGoal(input);
  if (!decoded) return 0;
  const auto again = pellory::daymodel::decodeCombinedGoal(pellory::daymodel::encodeCombinedGoal(*decoded));
  if (!again || !(*again == *decoded)) std::abort();
  return 0;
}
