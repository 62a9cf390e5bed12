#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string_view>
#include <utility>

namespace stockrill {

// True when a table indexed by the enumerators of an enumeration numbered from 0 has one entry
// for each enumerator up to `Last`, each with a non-empty name (`name` picks it out of an entry).
// A table declared one entry short ends in an empty one, so
// `static_assert(names_every_enumerator<Enum::Last>(table))` beside the table stops the build
// when an enumerator is added or a name is dropped.
template <auto Last, class Entry, std::size_t Size, class Name = std::identity>
constexpr bool names_every_enumerator(const std::array<Entry, Size>& table, Name name = {}) {
  if (Size != static_cast<std::size_t>(std::to_underlying(Last)) + 1) return false;
  for (const Entry& entry : table) {
    if (std::string_view(std::invoke(name, entry)).empty()) return false;
  }
  return true;
}

}  // namespace stockrill
