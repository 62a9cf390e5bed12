#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace stockrill {

// Appends UTF-8 bytes to `out`, each maximal invalid subsequence replaced by
// U+FFFD (the usual lossy decoding).
void append_utf8_lossy(std::string& out, const std::uint8_t* bytes, std::size_t size);

bool is_valid_utf8(std::string_view text);

// True when every byte is ASCII other than zero: text that is its own UTF-8 and holds no
// terminator. Eight bytes at a time; inline, as readers call it for every string.
inline bool is_ascii_without_zero(const std::uint8_t* bytes, std::size_t size) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kTops = 0x8080808080808080ull;
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes + i, 8);
    // A top bit set, or a zero byte (which borrows in the subtraction).
    if (((word | ((word - kOnes) & ~word)) & kTops) != 0) return false;
  }
  for (; i < size; ++i) {
    if (bytes[i] == 0 || bytes[i] >= 0x80) return false;
  }
  return true;
}

// Appends the UTF-8 form of a code point (at most U+10FFFF, not a surrogate).
void append_utf8(std::string& out, char32_t code_point);

// Appends `count` UTF-16LE code units (2 bytes each) as UTF-8. Returns false,
// leaving `out` unspecified, when a surrogate is unpaired.
bool append_utf16le(std::string& out, const std::uint8_t* units, std::size_t count);

}  // namespace stockrill
