#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

namespace pellory::base {

// The names of an enumeration's values as an outside format spells them, both ways.
template <class Enum, std::size_t Count>
class EnumNames {
 public:
  constexpr explicit EnumNames(std::array<std::pair<Enum, std::string_view>, Count> names) : names_(names) {}

  // The value's name; the first name for a value the table does not list.
  constexpr std::string_view name(Enum value) const {
    for (const auto& [each, name] : names_) {
      if (each == value) return name;
    }
    return names_.front().second;
  }
  // The value of that name; nothing for any other text.
  constexpr std::optional<Enum> named(std::string_view name) const {
    for (const auto& [value, each] : names_) {
      if (each == name) return value;
    }
    return std::nullopt;
  }

 private:
  std::array<std::pair<Enum, std::string_view>, Count> names_;
};

}  // namespace pellory::base
