#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string_view>
#include <type_traits>
#include <utility>

namespace stockrill {

// True when `Value` is a named enumerator of its enumeration. The compiler spells a named value
// by its name in the text of this function's signature ("Value = E::Name") and any other value
// as a cast ("Value = (E)27"); GCC and Clang both do.
template <auto Value>
constexpr bool is_named_enumerator() {
  const std::string_view signature = __PRETTY_FUNCTION__;
  constexpr std::string_view marker = "Value = ";
  const std::size_t at = signature.find(marker);
  return at != std::string_view::npos && at + marker.size() < signature.size() &&
         signature[at + marker.size()] != '(';
}

// True when a table indexed by the enumerators of `Enum`, numbered from 0 without gaps, has one
// entry for each of them and no more, each with a non-empty name (`name` picks it out of an
// entry). `static_assert(names_every_enumerator<Enum>(table))` beside the table stops the build
// when an enumerator is added anywhere, or a name is dropped, without the table's following.
template <class Enum, class Entry, std::size_t Size, class Name = std::identity>
constexpr bool names_every_enumerator(const std::array<Entry, Size>& table, Name name = {}) {
  static_assert(std::is_enum_v<Enum>);
  constexpr bool enumerators_fill_the_table = []<std::size_t... I>(std::index_sequence<I...>) {
    return (is_named_enumerator<static_cast<Enum>(I)>() && ...) &&
           !is_named_enumerator<static_cast<Enum>(Size)>();
  }(std::make_index_sequence<Size>{});
  if (!enumerators_fill_the_table) return false;
  for (const Entry& entry : table) {
    if (std::string_view(std::invoke(name, entry)).empty()) return false;
  }
  return true;
}

}  // namespace stockrill
