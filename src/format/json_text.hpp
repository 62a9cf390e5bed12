#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "format/timestamp.hpp"

// The value forms of our JSON output, each appended to a caller's buffer so that a whole
// document is built in one string.
namespace stockrill {

// A quoted JSON string. '"' and '\' are escaped with a backslash; backspace, form feed, line feed,
// carriage return and tab as \b \f \n \r \t; other bytes below 0x20 as \u00xx (lower-case hex).
// All other bytes, "/" and non-ASCII UTF-8 included, are copied unchanged.
void append_json_string(std::string_view text, std::string& out);

void append_json_integer(std::int64_t value, std::string& out);
void append_json_unsigned(std::uint64_t value, std::string& out);

// The shortest digits that read back to the same double. Decimal exponents -5 to 15 are written
// in fixed notation (0.00001, 0.25, 1500.0: integral values keep ".0"), others in scientific
// notation (1e-6, 2.5e+16). NaN and infinities are written null.
void append_json_number(double value, std::string& out);

// RFC 3339 in UTC without quotes, such as 2024-03-05T17:04:09Z. Years 0 to 9999 have four digits,
// others a sign and at least four digits (+10000, -0001). A nonzero sub-second part follows the
// seconds with 3, 6 or 9 digits, the fewest that show it exactly.
void append_rfc3339(const Timestamp& timestamp, std::string& out);

}  // namespace stockrill
