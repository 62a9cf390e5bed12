/*
 * Encodes bytes as base64 onto the end of a string. Each full group of three bytes becomes four
 * characters, and a trailing one or two bytes become four characters padded with "=".
 */
#include "format/base64.hpp"

#include <string_view>

namespace stockrill {

void append_base64(std::span<const std::uint8_t> bytes, std::string& out) {
  constexpr std::string_view alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  out.reserve(out.size() + (bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t group =
        std::uint32_t{bytes[i]} << 16 | std::uint32_t{bytes[i + 1]} << 8 | bytes[i + 2];
    out += alphabet[group >> 18];
    out += alphabet[(group >> 12) & 63];
    out += alphabet[(group >> 6) & 63];
    out += alphabet[group & 63];
  }
  const std::size_t left = bytes.size() - i;
  if (left == 0) return;
  // With two bytes left (for example, from 5 input bytes), the output ends in three characters and
  // one "="; with one byte left, it ends in two characters and "==".
  const std::uint32_t group =
      std::uint32_t{bytes[i]} << 16 | (left == 2 ? std::uint32_t{bytes[i + 1]} << 8 : 0);
  out += alphabet[group >> 18];
  out += alphabet[(group >> 12) & 63];
  out += left == 2 ? alphabet[(group >> 6) & 63] : '=';
  out += '=';
}

}  // namespace stockrill
