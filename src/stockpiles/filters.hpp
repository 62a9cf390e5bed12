#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "stockpiles/stockpile.hpp"

namespace stockrill {

// Tests on the stable properties of a stockpile. A field left at its default lets every
// stockpile through.
struct FilterArgs {
  // Named with a trailing underscore because `public` is a C++ keyword.
  bool public_ = false;
  bool reserves = false;
  // Compared byte for byte.
  std::optional<std::string> hex{};
  // Compared ignoring the case of ASCII letters only.
  std::optional<std::string> stockpile_type{};
  std::optional<Faction> faction{};
};

// True when the stockpile passes every set field of `args` and, when `with_items` is set, holds
// at least one item.
bool matches(const FilterArgs& args, bool with_items, const Stockpile& stockpile);

// The stockpiles that match, in their input order. Consumes the list: kept records are moved,
// never copied.
std::vector<Stockpile> apply_filters(std::vector<Stockpile> stockpiles, const FilterArgs& args,
                                     bool with_items);

// Compares texts ignoring the case of ASCII letters only; other bytes must be equal.
bool equal_ignoring_ascii_case(std::string_view a, std::string_view b);

// Accepts "c"/"colonial" and "w"/"warden" in any ASCII letter case. The error message shows the
// input with its ASCII letters lowered.
std::expected<Faction, std::string> parse_faction(std::string_view text);

}  // namespace stockrill
