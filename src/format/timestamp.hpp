#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace stockrill {

// A UTC instant. The seconds cover every time a save's signed 64-bit tick count can name
// (roughly the years -29000 to +29000); `nanoseconds` is below one billion.
struct Timestamp {
  std::chrono::sys_seconds seconds{};
  std::uint32_t nanoseconds = 0;

  friend bool operator==(const Timestamp&, const Timestamp&) = default;
};

// The clock's time, in whole seconds.
Timestamp clock_now();

// Reads an RFC 3339 date-time with four-digit year, such as 2024-03-05T17:04:09Z or
// 2024-03-05T19:04:09.5+02:00 (up to nine fraction digits; "T" and "Z" in either case). The error
// says what is wrong with the text.
std::expected<Timestamp, std::string> parse_rfc3339(std::string_view text);

}  // namespace stockrill
