#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pellory::wire {

// A universally unique identifier (128 bits), compared by value.
struct Uuid {
  std::array<std::uint8_t, 16> bytes{};

  // The canonical 36-character form 8-4-4-4-12 in hexadecimal digits of either case; nullopt otherwise.
  static std::optional<Uuid> parse(std::string_view text);
  // The canonical form in upper case.
  std::string text() const;

  auto operator<=>(const Uuid&) const = default;
};

}  // namespace pellory::wire
