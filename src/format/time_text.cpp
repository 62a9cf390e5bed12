/*
 * Parses an RFC 3339 date-time into whole UTC seconds with a cursor `at` that digits and expect
 * advance only on success. Fields are read in fixed order, each followed by its separator. Range
 * and calendar checks wait until the whole text has been read, and any failure returns the same
 * message quoting the input.
 */
#include "format/time_text.hpp"

#include <cstddef>
#include <optional>

namespace stockrill {
namespace {

// Reads `count` decimal digits at `at`, moving past them.
std::optional<int> digits(std::string_view text, std::size_t& at, std::size_t count) {
  if (text.size() < at + count) return std::nullopt;
  int value = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const char c = text[at + i];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  at += count;
  return value;
}

// Consumes one character if it is any of `any_of`; returns false at the end of the text.
bool expect(std::string_view text, std::size_t& at, std::string_view any_of) {
  if (at >= text.size() || any_of.find(text[at]) == std::string_view::npos) return false;
  ++at;
  return true;
}

}  // namespace

std::expected<std::chrono::sys_seconds, std::string> parse_rfc3339(std::string_view text) {
  const std::string error =
      "invalid time '" + std::string(text) + "' (expected RFC 3339, such as 2024-03-05T17:04:09Z)";
  std::size_t at = 0;
  const std::optional<int> year = digits(text, at, 4);
  if (!year || !expect(text, at, "-")) return std::unexpected(error);
  const std::optional<int> month = digits(text, at, 2);
  if (!month || !expect(text, at, "-")) return std::unexpected(error);
  const std::optional<int> day = digits(text, at, 2);
  if (!day || !expect(text, at, "Tt ")) return std::unexpected(error);
  const std::optional<int> hour = digits(text, at, 2);
  if (!hour || !expect(text, at, ":")) return std::unexpected(error);
  const std::optional<int> minute = digits(text, at, 2);
  if (!minute || !expect(text, at, ":")) return std::unexpected(error);
  const std::optional<int> second = digits(text, at, 2);
  if (!second) return std::unexpected(error);
  if (expect(text, at, ".")) {
    // The fraction's digits are only skipped, but at least one must follow the dot.
    const std::size_t fraction = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    if (at == fraction) return std::unexpected(error);
  }
  int offset_minutes = 0;
  if (!expect(text, at, "Zz")) {
    // The sign is looked at before expect moves past it.
    const bool ahead = at < text.size() && text[at] == '+';
    if (!expect(text, at, "+-")) return std::unexpected(error);
    const std::optional<int> offset_hours = digits(text, at, 2);
    if (!offset_hours || !expect(text, at, ":")) return std::unexpected(error);
    const std::optional<int> offset_rest = digits(text, at, 2);
    if (!offset_rest || *offset_hours > 23 || *offset_rest > 59) return std::unexpected(error);
    // Example: +02:00 gives 120, and 19:04 local becomes 17:04 UTC once this is subtracted below.
    offset_minutes = (ahead ? 1 : -1) * (*offset_hours * 60 + *offset_rest);
  }
  // date.ok() rejects days that do not exist, such as month 2 day 30 or 2023-02-29.
  const std::chrono::year_month_day date{std::chrono::year(*year),
                                         std::chrono::month(static_cast<unsigned>(*month)),
                                         std::chrono::day(static_cast<unsigned>(*day))};
  // A leap second (60) counts as the next second's start.
  if (at != text.size() || !date.ok() || *hour > 23 || *minute > 59 || *second > 60) {
    return std::unexpected(error);
  }
  // Subtracting the offset through minutes lets the sum cross a day boundary, e.g. 00:30+01:00
  // lands at 23:30 of the day before.
  return std::chrono::sys_days(date) + std::chrono::hours(*hour) +
         std::chrono::minutes(*minute - offset_minutes) + std::chrono::seconds(*second);
}

}  // namespace stockrill
