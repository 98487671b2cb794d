#pragma once

#include <functional>
#include <string>

namespace pellory::ui {

// What a button or a tap gesture does, with a description that hit tests, dumps and logs show
// ("UpdateGoalIntent coreDataObjectID=G1"). Run on the thread that delivers the tap.
struct Action {
  std::string description;
  std::function<void()> perform;

  Action() = default;
  Action(std::string description, std::function<void()> perform)
      : description(std::move(description)), perform(std::move(perform)) {}
  void operator()() const {
    if (perform) perform();
  }
};

}  // namespace pellory::ui
