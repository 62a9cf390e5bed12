/*
 * Appends JSON texts to a string: escaped strings, integers, doubles and RFC 3339 UTC timestamps.
 * A string first skips a plain prefix that plain_prefix finds eight bytes at a time, then appends
 * plain runs whole between escapes. A double is taken from to_chars in scientific form and laid
 * out again as plain decimals or with an exponent.
 */
#include "format/json_text.hpp"

#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace stockrill {
namespace {

void append_escape(unsigned char c, std::string& out) {
  switch (c) {
    case '"':
      out += "\\\"";
      return;
    case '\\':
      out += "\\\\";
      return;
    case '\b':
      out += "\\b";
      return;
    case '\f':
      out += "\\f";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\t':
      out += "\\t";
      return;
    default: {
      constexpr std::string_view hex_digits = "0123456789abcdef";
      const char escape[] = {'\\', 'u', '0', '0', hex_digits[c >> 4], hex_digits[c & 0xf]};
      out.append(escape, sizeof escape);
    }
  }
}

// Zero-padded to at least `width` digits.
void append_padded(std::uint64_t value, std::size_t width, std::string& out) {
  std::array<char, 20> digits;
  const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
  const auto length = static_cast<std::size_t>(end - digits.data());
  if (length < width) out.append(width - length, '0');
  out.append(digits.data(), length);
}

void append_year(int year, std::string& out) {
  // Years outside 0..9999 take a sign; for example, -44 becomes "-0044" and 12345 becomes
  // "+12345".
  if (year < 0 || year > 9999) out += year < 0 ? '-' : '+';
  append_padded(static_cast<std::uint64_t>(std::abs(year)), 4, out);
}

void append_fraction(std::uint32_t nanoseconds, std::string& out) {
  if (nanoseconds == 0) return;
  out += '.';
  // The fraction uses the fewest of 3, 6 or 9 digits that hold it exactly: 500'000'000 gives
  // ".500", 1'000 gives ".000001" and 1'500 gives ".000001500".
  if (nanoseconds % 1'000'000 == 0) {
    append_padded(nanoseconds / 1'000'000, 3, out);
  } else if (nanoseconds % 1'000 == 0) {
    append_padded(nanoseconds / 1'000, 6, out);
  } else {
    append_padded(nanoseconds, 9, out);
  }
}

// Whether any of the eight bytes of `word` needs an escape: a byte below 0x20, '"' or '\\'.
constexpr bool needs_escape(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kTops = 0x8080808080808080ull;
  auto has_zero = [](std::uint64_t w) { return ((w - kOnes) & ~w & kTops) != 0; };
  // Subtracting 0x20 from each byte borrows into the top bit only for a byte below 0x20. The XOR
  // turns a quote or a backslash into a zero byte, which is then found the same way, and bytes
  // from 0x80 up never match.
  return ((word - kOnes * 0x20) & ~word & kTops) != 0 || has_zero(word ^ (kOnes * '"')) ||
         has_zero(word ^ (kOnes * '\\'));
}

// How many bytes at the start of `text` need no escape, or `text.size()` when none does; read
// eight at a time, the last eight overlapping those before, and a text shorter than eight
// assembled in a register, padded with a letter.
std::size_t plain_prefix(std::string_view text) {
  const std::size_t size = text.size();
  std::uint64_t word = 0x6161616161616161ull;  // "aaaaaaaa"
  if (size < 8) {
    for (std::size_t i = 0; i < size; ++i) {
      const unsigned shift = 8 * static_cast<unsigned>(i);
      word = (word & ~(std::uint64_t{0xFF} << shift)) |
             (std::uint64_t{static_cast<unsigned char>(text[i])} << shift);
    }
    // The 'a' padding needs no escape, so only the text's own bytes can match.
    return needs_escape(word) ? 0 : size;
  }
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    std::memcpy(&word, text.data() + i, 8);
    // The start of the block is returned, not the position of the byte that needs the escape;
    // append_json_string then checks each byte from there.
    if (needs_escape(word)) return i;
  }
  if (i == size) return i;
  // These last eight bytes overlap bytes that were already checked; on a match, i, the start of
  // the unchecked tail, is returned.
  std::memcpy(&word, text.data() + size - 8, 8);
  return needs_escape(word) ? i : size;
}

}  // namespace

void append_json_string(std::string_view text, std::string& out) {
  out += '"';
  std::size_t copied = 0;
  for (std::size_t i = plain_prefix(text); i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text, copied, i - copied);
    append_escape(c, out);
    copied = i + 1;
  }
  out.append(text, copied);
  out += '"';
}

void append_json_integer(std::int64_t value, std::string& out) {
  std::array<char, 20> digits;
  out.append(digits.data(), std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr);
}

void append_json_unsigned(std::uint64_t value, std::string& out) {
  std::array<char, 20> digits;
  out.append(digits.data(), std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr);
}

void append_json_number(double value, std::string& out) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  // Without a precision, to_chars gives the shortest round-trip digits, here laid out as
  // "d[.ddd]e±xx"; the digits and the exponent are then rearranged into our form.
  std::array<char, 32> buffer;
  const char* end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                  std::chars_format::scientific)
                        .ptr;
  std::string_view text(buffer.data(), end);
  if (text.front() == '-') {
    out += '-';
    text.remove_prefix(1);
  }
  const std::size_t mark = text.find('e');
  const char first = text[0];
  const std::string_view rest = mark > 1 ? text.substr(2, mark - 2) : std::string_view();
  int exponent = 0;
  std::from_chars(text.data() + mark + 2, end, exponent);
  if (text[mark + 1] == '-') exponent = -exponent;

  // For example, 1e20 stays "1e+20"; 0.001, given as "1e-03", becomes "0.001"; 123, given as
  // "1.23e+02", has three integer digits and becomes "123.0"; and 12.5, given as "1.25e+01",
  // splits into "12.5".
  if (exponent < -5 || exponent > 15) {
    out += first;
    if (!rest.empty()) {
      out += '.';
      out += rest;
    }
    out += 'e';
    out += exponent < 0 ? '-' : '+';
    append_json_integer(std::abs(exponent), out);
  } else if (exponent < 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out += first;
    out += rest;
  } else {
    const auto integer_digits = static_cast<std::size_t>(exponent) + 1;
    out += first;
    if (1 + rest.size() <= integer_digits) {
      out += rest;
      out.append(integer_digits - 1 - rest.size(), '0');
      out += ".0";
    } else {
      out += rest.substr(0, integer_digits - 1);
      out += '.';
      out += rest.substr(integer_digits - 1);
    }
  }
}

void append_rfc3339(const Timestamp& timestamp, std::string& out) {
  using namespace std::chrono;
  // The flooring goes to the earlier day, so a time before 1970 still gets a second of day from 0
  // to 86399.
  const sys_days day = floor<days>(timestamp.seconds);
  const year_month_day date{day};
  const auto second_of_day = static_cast<std::uint64_t>((timestamp.seconds - day).count());
  append_year(static_cast<int>(date.year()), out);
  out += '-';
  append_padded(static_cast<unsigned>(date.month()), 2, out);
  out += '-';
  append_padded(static_cast<unsigned>(date.day()), 2, out);
  out += 'T';
  append_padded(second_of_day / 3600, 2, out);
  out += ':';
  append_padded(second_of_day / 60 % 60, 2, out);
  out += ':';
  append_padded(second_of_day % 60, 2, out);
  append_fraction(timestamp.nanoseconds, out);
  out += 'Z';
}

}  // namespace stockrill
