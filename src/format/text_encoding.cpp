/*
 * Converts text into UTF-8: lossy copying of raw bytes, strict checking, encoding of single code
 * points and transcoding of UTF-16LE. Both the lossy copy and the checker step over ASCII bytes
 * themselves and hand every other position to valid_sequence. That function measures one
 * well-formed sequence, or the invalid prefix to skip. append_utf16le builds on append_utf8, which
 * trusts its caller to pass a code point in range.
 */
#include "format/text_encoding.hpp"

namespace stockrill {

namespace {

// Appended whole, three bytes, for each invalid subpart that valid_sequence reports.
constexpr char kReplacement[] = "\xEF\xBF\xBD";

// Length of the valid UTF-8 sequence at `p` (at most `size` bytes available),
// or 0 when it is not valid; `consumed` then holds the length of the maximal
// subpart to replace with one U+FFFD.
std::size_t valid_sequence(const std::uint8_t* p, std::size_t size, std::size_t& consumed) {
  std::uint8_t lead = p[0];
  std::size_t length;
  // These bounds apply to the second byte only. They are narrowed per lead so that overlong forms,
  // surrogates and values above U+10FFFF fail there.
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    consumed = 1;
    return 0;
  }
  for (std::size_t i = 1; i < length; ++i) {
    std::uint8_t lo = i == 1 ? low : std::uint8_t{0x80};
    std::uint8_t hi = i == 1 ? high : std::uint8_t{0xBF};
    // Example: E2 82 at the end of the input (size 2) passes byte 1 and stops at i == 2, so both
    // bytes become one replacement. E0 80 fails at byte 1 because 80 is below A0, so only the E0
    // is consumed and the 80 is judged next as a lead.
    if (i >= size || p[i] < lo || p[i] > hi) {
      consumed = i;
      return 0;
    }
  }
  consumed = length;
  return length;
}

}  // namespace

void append_utf8_lossy(std::string& out, const std::uint8_t* bytes, std::size_t size) {
  std::size_t i = 0;
  while (i < size) {
    std::size_t run = i;
    while (run < size && bytes[run] < 0x80) ++run;
    out.append(reinterpret_cast<const char*>(bytes + i), run - i);
    i = run;
    if (i == size) break;
    std::size_t consumed = 0;
    if (valid_sequence(bytes + i, size - i, consumed) != 0) {
      out.append(reinterpret_cast<const char*>(bytes + i), consumed);
    } else {
      out.append(kReplacement, 3);
    }
    // consumed is at least 1 on every path, so the loop always advances.
    i += consumed;
  }
}

bool is_valid_utf8(std::string_view text) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  std::size_t i = 0;
  while (i < text.size()) {
    if (bytes[i] < 0x80) {
      ++i;
      continue;
    }
    std::size_t consumed = 0;
    if (valid_sequence(bytes + i, text.size() - i, consumed) == 0) return false;
    i += consumed;
  }
  return true;
}

void append_utf8(std::string& out, char32_t code_point) {
  const auto byte = [](char32_t bits) { return static_cast<char>(bits); };
  if (code_point < 0x80) {
    out += byte(code_point);
  } else if (code_point < 0x800) {
    out += byte(0xC0 | (code_point >> 6));
    out += byte(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    out += byte(0xE0 | (code_point >> 12));
    out += byte(0x80 | ((code_point >> 6) & 0x3F));
    out += byte(0x80 | (code_point & 0x3F));
  } else {
    out += byte(0xF0 | (code_point >> 18));
    out += byte(0x80 | ((code_point >> 12) & 0x3F));
    out += byte(0x80 | ((code_point >> 6) & 0x3F));
    out += byte(0x80 | (code_point & 0x3F));
  }
}

bool append_utf16le(std::string& out, const std::uint8_t* units, std::size_t count) {
  auto unit_at = [units](std::size_t i) {
    return static_cast<char32_t>(units[2 * i] | (units[2 * i + 1] << 8));
  };
  for (std::size_t i = 0; i < count; ++i) {
    char32_t unit = unit_at(i);
    if (unit < 0xD800 || unit > 0xDFFF) {
      append_utf8(out, unit);
    } else if (unit <= 0xDBFF && i + 1 < count) {
      char32_t next = unit_at(i + 1);
      if (next < 0xDC00 || next > 0xDFFF) return false;
      // Example: D83D then DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
      ++i;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace stockrill
