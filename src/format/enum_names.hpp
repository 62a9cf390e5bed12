#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

namespace stockrill {

// The text of the argument `Value = ...` in this function's signature as the compiler spells it:
// a named enumerator by its qualified name ("E::Name", GCC and Clang both), any other value as a
// cast ("(E)27"). GCC ends the argument with ';' or ']', Clang with ']'.
template <auto Value>
constexpr std::string_view enumerator_argument_text() {
  const std::string_view signature = __PRETTY_FUNCTION__;
  constexpr std::string_view marker = "Value = ";
  const std::size_t start = signature.find(marker);
  if (start == std::string_view::npos) return {};
  const std::string_view rest = signature.substr(start + marker.size());
  return rest.substr(0, rest.find_first_of(";]"));
}

// True when `Value` is a named enumerator of its enumeration.
template <auto Value>
constexpr bool is_named_enumerator() {
  const std::string_view text = enumerator_argument_text<Value>();
  return !text.empty() && text.front() != '(';
}

// The name of the enumerator `Value` as its declaration spells it, without the qualification.
template <auto Value>
constexpr std::string_view enumerator_spelling() {
  static_assert(is_named_enumerator<Value>());
  const std::string_view text = enumerator_argument_text<Value>();
  return text.substr(text.rfind(':') + 1);
}

// How the names of a table spell the enumerators: as declared ("Colonial" for
// Faction::Colonial), or in lower-case ASCII letters ("csv" for TableFormat::Csv).
enum class NameSpelling { AsDeclared, LowerCase };

constexpr bool spells_enumerator(std::string_view name, std::string_view enumerator,
                                 NameSpelling spelling) {
  if (name.size() != enumerator.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    char expected = enumerator[i];
    if (spelling == NameSpelling::LowerCase && expected >= 'A' && expected <= 'Z') {
      expected = static_cast<char>(expected - 'A' + 'a');
    }
    if (name[i] != expected) return false;
  }
  return true;
}

// True when a table indexed by the enumerators of `Enum`, numbered from 0 without gaps, has one
// entry for each of them and no more, and each entry's name (`name` picks it out of an entry)
// spells its own enumerator. `static_assert(names_every_enumerator<Enum>(table))` beside the
// table stops the build when an enumerator is added, removed or renamed anywhere, or two names
// are swapped, without the table's following.
template <class Enum, class Entry, std::size_t Size, class Name = std::identity>
constexpr bool names_every_enumerator(const std::array<Entry, Size>& table, Name name = {},
                                      NameSpelling spelling = NameSpelling::AsDeclared) {
  static_assert(std::is_enum_v<Enum>);
  constexpr bool enumerators_fill_the_table = []<std::size_t... I>(std::index_sequence<I...>) {
    return (is_named_enumerator<static_cast<Enum>(I)>() && ...) &&
           !is_named_enumerator<static_cast<Enum>(Size)>();
  }(std::make_index_sequence<Size>{});
  if constexpr (!enumerators_fill_the_table) {
    return false;
  } else {
    constexpr std::array<std::string_view, Size> enumerators =
        []<std::size_t... I>(std::index_sequence<I...>) {
          return std::array<std::string_view, Size>{enumerator_spelling<static_cast<Enum>(I)>()...};
        }(std::make_index_sequence<Size>{});
    for (std::size_t i = 0; i < Size; ++i) {
      if (!spells_enumerator(std::invoke(name, table[i]), enumerators[i], spelling)) return false;
    }
    return true;
  }
}

// The enumerator whose name in `names` (a table checked by names_every_enumerator) is `text`,
// compared byte for byte.
template <class Enum, std::size_t Size>
constexpr std::optional<Enum> enumerator_named(const std::array<std::string_view, Size>& names,
                                               std::string_view text) {
  for (std::size_t i = 0; i < Size; ++i) {
    if (names[i] == text) return static_cast<Enum>(i);
  }
  return std::nullopt;
}

}  // namespace stockrill
