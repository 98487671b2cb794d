#pragma once

#include <functional>

namespace pellory::ui {

// A two-way binding to a value its owner keeps: a view reads it with get and changes it with set.
template <class T>
struct Binding {
  std::function<T()> get;
  std::function<void(T)> set;
};

}  // namespace pellory::ui
