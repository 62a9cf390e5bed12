#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace stockrill {

// Appends UTF-8 bytes to `out`, each maximal invalid subsequence replaced by
// U+FFFD (the usual lossy decoding).
void append_utf8_lossy(std::string& out, const std::uint8_t* bytes, std::size_t size);

bool is_valid_utf8(std::string_view text);

// True when no byte has its top bit set.
bool is_ascii(const std::uint8_t* bytes, std::size_t size);

// Appends the UTF-8 form of a code point (at most U+10FFFF, not a surrogate).
void append_utf8(std::string& out, char32_t code_point);

// Appends `count` UTF-16LE code units (2 bytes each) as UTF-8. Returns false,
// leaving `out` unspecified, when a surrogate is unpaired.
bool append_utf16le(std::string& out, const std::uint8_t* units, std::size_t count);

}  // namespace stockrill
