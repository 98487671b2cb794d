#pragma once

#include <cstddef>
#include <functional>

namespace pellory::daymodel {

// Folds the hash of value into seed (boost's mixing step, widened to 64 bits).
template <class T>
void hashCombine(std::size_t& seed, const T& value) {
  seed ^= std::hash<T>{}(value) + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2);
}

}  // namespace pellory::daymodel
