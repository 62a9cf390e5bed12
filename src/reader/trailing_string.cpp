/*
 * Reads a length-prefixed string whose sign selects the encoding: a positive length counts UTF-8
 * bytes and a negative one counts UTF-16LE units. The text stops at the first zero unit, and the
 * terminator plus every byte after it within the length goes into trailing. UTF-16 text is
 * converted to UTF-8 in the arena, and invalid encoding raises SaveReadError.
 */
#include "reader/trailing_string.hpp"

#include <string>

#include "format/text_encoding.hpp"
#include "reader/read_context.hpp"

namespace stockrill {

TrailingString read_trailing_string(ReadContext& context) {
  std::int32_t length = context.read_i32();
  TrailingString result;
  if (length == 0) return result;
  bool wide = length < 0;
  // E.g. a length of -5 means 10 bytes; negating in 64 bits keeps the lowest int32 value from
  // overflowing.
  std::size_t size = wide ? static_cast<std::size_t>(-static_cast<std::int64_t>(length)) * 2
                          : static_cast<std::size_t>(length);
  const std::uint8_t* bytes = context.reader.take(size);
  std::size_t unit = wide ? 2 : 1;
  std::size_t end = 0;
  while (end < size && (bytes[end] != 0 || (wide && bytes[end + 1] != 0))) end += unit;
  if (wide) {
    std::string decoded;
    if (!append_utf16le(decoded, bytes, end / 2)) {
      throw SaveReadError::other("trailing string is not valid UTF-16");
    }
    result.value = context.arena().copy(std::string_view(decoded));
  } else {
    result.value = {reinterpret_cast<const char*>(bytes), end};
    if (!is_valid_utf8(result.value))
      throw SaveReadError::other("trailing string is not valid UTF-8");
  }
  // Views the input bytes; it is empty when no terminator was found, since end then equals size.
  result.trailing = List<std::uint8_t>(bytes + end, size - end);
  return result;
}

}  // namespace stockrill
