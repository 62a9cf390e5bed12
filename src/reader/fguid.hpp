#pragma once

#include <cstdint>

namespace stockrill {

// A GUID as the format stores it: four 32-bit words, each little-endian, in
// the order a, b, c, d (16 bytes).
struct FGuid {
  std::uint32_t a = 0;
  std::uint32_t b = 0;
  std::uint32_t c = 0;
  std::uint32_t d = 0;

  friend bool operator==(const FGuid&, const FGuid&) = default;
};

}  // namespace stockrill
