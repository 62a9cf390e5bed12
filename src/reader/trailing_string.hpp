#pragma once

#include <cstdint>
#include <string_view>

#include "reader/list.hpp"

namespace stockrill {

class ReadContext;

// A string that keeps what its stored length covers after the terminator, so
// that a string with data behind its zero loses nothing.
struct TrailingString {
  std::string_view value;
  List<std::uint8_t> trailing;  // the terminator and every byte after it

  friend bool operator==(const TrailingString&, const TrailingString&) = default;
};

TrailingString read_trailing_string(ReadContext& context);

}  // namespace stockrill
