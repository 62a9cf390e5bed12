/*
 * Reads RFC 3339 text into a Timestamp of whole UTC seconds plus nanoseconds, and reads the system
 * clock. Fields is a cursor over the text that consumes from its front only when a field matches.
 * read_rfc3339 takes year, month, day, time, optional fraction and offset in that order, rejecting
 * at the first mismatch. parse_rfc3339 wraps its empty result in an error message.
 */
#include "format/timestamp.hpp"

#include <optional>

namespace stockrill {
namespace {

// Reads fixed-width decimal fields off the front of a text.
class Fields {
 public:
  explicit Fields(std::string_view text) : text_(text) {}

  // Consumes nothing when there are too few characters or a non-digit, so a failed read leaves the
  // cursor where it was.
  std::optional<int> number(std::size_t digits) {
    if (text_.size() < digits) return std::nullopt;
    int value = 0;
    for (std::size_t i = 0; i < digits; ++i) {
      const char c = text_[i];
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + (c - '0');
    }
    text_.remove_prefix(digits);
    return value;
  }

  bool take(std::string_view one_of) {
    if (text_.empty() || one_of.find(text_.front()) == std::string_view::npos) return false;
    text_.remove_prefix(1);
    return true;
  }

  // Returning '\0' at the end stops the digit loop in read_rfc3339 without a separate end check.
  char peek() const { return text_.empty() ? '\0' : text_.front(); }
  bool at_end() const { return text_.empty(); }

 private:
  std::string_view text_;
};

std::optional<Timestamp> read_rfc3339(std::string_view text) {
  using namespace std::chrono;
  Fields fields(text);
  const auto year = fields.number(4);
  if (!year || !fields.take("-")) return std::nullopt;
  const auto month = fields.number(2);
  if (!month || !fields.take("-")) return std::nullopt;
  const auto day = fields.number(2);
  if (!day || !fields.take("Tt")) return std::nullopt;
  const auto hour = fields.number(2);
  if (!hour || *hour > 23 || !fields.take(":")) return std::nullopt;
  const auto minute = fields.number(2);
  if (!minute || *minute > 59 || !fields.take(":")) return std::nullopt;
  const auto second = fields.number(2);
  // A seconds field of 60 is refused.
  if (!second || *second > 59) return std::nullopt;
  std::uint32_t nanoseconds = 0;
  if (fields.take(".")) {
    int digits = 0;
    while (fields.peek() >= '0' && fields.peek() <= '9') {
      if (++digits > 9) return std::nullopt;
      // number(1) cannot come back empty here because peek has just seen a digit.
      nanoseconds = nanoseconds * 10 + static_cast<std::uint32_t>(*fields.number(1));
    }
    if (digits == 0) return std::nullopt;
    // Scales to nanoseconds: ".25" reads 25 in two digits, then seven multiplications by 10 give
    // 250000000.
    for (; digits < 9; ++digits) nanoseconds *= 10;
  }
  seconds offset{0};
  if (!fields.take("Zz")) {
    // Read before take consumes it.
    const char sign = fields.peek();
    if (!fields.take("+-")) return std::nullopt;
    const auto offset_hours = fields.number(2);
    if (!offset_hours || *offset_hours > 23 || !fields.take(":")) return std::nullopt;
    const auto offset_minutes = fields.number(2);
    if (!offset_minutes || *offset_minutes > 59) return std::nullopt;
    offset = hours{*offset_hours} + minutes{*offset_minutes};
    if (sign == '-') offset = -offset;
  }
  if (!fields.at_end()) return std::nullopt;
  const year_month_day date{std::chrono::year{*year},
                            std::chrono::month{static_cast<unsigned>(*month)},
                            std::chrono::day{static_cast<unsigned>(*day)}};
  if (!date.ok()) return std::nullopt;
  const sys_seconds local = sys_days{date} + hours{*hour} + minutes{*minute} + seconds{*second};
  // Example: 2024-03-05T19:04:09.5+02:00 gives local 19:04:09 minus 2 h, which is 17:04:09 UTC,
  // with 500000000 nanoseconds.
  return Timestamp{local - offset, nanoseconds};
}

}  // namespace

Timestamp clock_now() {
  // floor drops the fraction, so nanoseconds stay 0.
  return Timestamp{std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now())};
}

std::expected<Timestamp, std::string> parse_rfc3339(std::string_view text) {
  std::optional<Timestamp> timestamp = read_rfc3339(text);
  if (!timestamp) {
    return std::unexpected("invalid time '" + std::string(text) +
                           "' (expected RFC 3339, such as 2025-03-14T18:00:00Z)");
  }
  return *timestamp;
}

}  // namespace stockrill
