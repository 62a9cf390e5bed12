/*
 * Parses the fixed layout YYYY-MM-DDTHH:MM:SS, an optional fraction, then Z into a Timestamp.
 * Fields are read at fixed offsets, the date is checked with chrono, and 1 to 9 fraction digits
 * are scaled to nanoseconds.
 */
#include "format/rfc3339.hpp"

#include <chrono>
#include <cstddef>

namespace stockrill {
namespace {

// The number of `count` digits at `at`, or -1 where one of them is not a digit.
int digits(std::string_view text, std::size_t at, std::size_t count) {
  // Text too short for the field gives -1 rather than a read past its end.
  if (at + count > text.size()) return -1;
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

bool is(std::string_view text, std::size_t at, char c) {
  return at < text.size() && text[at] == c;
}

}  // namespace

std::optional<Timestamp> read_rfc3339(std::string_view text) {
  const int year = digits(text, 0, 4);
  const int month = digits(text, 5, 2);
  const int day = digits(text, 8, 2);
  const int hour = digits(text, 11, 2);
  const int minute = digits(text, 14, 2);
  const int second = digits(text, 17, 2);
  // Hour, minute and second are range-checked here, so a second of 60 is refused; the year is
  // always four digits, 0000 to 9999.
  if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0 ||
      !is(text, 4, '-') || !is(text, 7, '-') || !is(text, 10, 'T') || !is(text, 13, ':') ||
      !is(text, 16, ':') || hour > 23 || minute > 59 || second > 59) {
    return std::nullopt;
  }
  const std::chrono::year_month_day date{std::chrono::year{year},
                                         std::chrono::month{static_cast<unsigned>(month)},
                                         std::chrono::day{static_cast<unsigned>(day)}};
  // Refuses dates such as 2023-02-29 or a month of 13.
  if (!date.ok()) return std::nullopt;

  std::size_t at = 19;
  std::uint32_t nanoseconds = 0;
  if (is(text, at, '.')) {
    ++at;
    std::size_t count = 0;
    // At most 9 digits are taken. A tenth digit then stands where 'Z' must be, so the text is
    // refused.
    while (count < 9 && digits(text, at + count, 1) >= 0) {
      nanoseconds = nanoseconds * 10 + static_cast<std::uint32_t>(text[at + count] - '0');
      ++count;
    }
    if (count == 0) return std::nullopt;
    // For example, ".25" gives count 2 and 25, which times 10^7 is 250000000 ns.
    for (std::size_t i = count; i < 9; ++i) nanoseconds *= 10;
    at += count;
  }
  // 'Z' must be the last character; a lower-case z or an offset such as +01:00 is refused.
  if (at + 1 != text.size() || text[at] != 'Z') return std::nullopt;

  Timestamp timestamp;
  timestamp.seconds = std::chrono::sys_days{date} + std::chrono::hours{hour} +
                      std::chrono::minutes{minute} + std::chrono::seconds{second};
  timestamp.nanoseconds = nanoseconds;
  return timestamp;
}

}  // namespace stockrill
