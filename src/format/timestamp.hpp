#pragma once

#include <chrono>
#include <cstdint>

namespace stockrill {

// A UTC instant. The seconds cover every time a save's signed 64-bit tick count can name
// (roughly the years -29000 to +29000); `nanoseconds` is below one billion.
struct Timestamp {
  std::chrono::sys_seconds seconds{};
  std::uint32_t nanoseconds = 0;

  friend bool operator==(const Timestamp&, const Timestamp&) = default;
};

}  // namespace stockrill
