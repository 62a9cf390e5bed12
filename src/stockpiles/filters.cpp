/*
 * Narrows lists of stockpile records by public or reserve status, faction, region, map item type
 * and whether they hold items. apply_filters erases in place every record that matches rejects.
 * parse_faction reads a faction from user text by its full name or its initial, ignoring ASCII
 * case.
 */
#include "stockpiles/filters.hpp"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace stockrill {
namespace {

char ascii_lower(char c) {
  // Only A to Z are shifted, so bytes outside ASCII letters, including non-ASCII bytes, stay
  // unchanged.
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  // Texts of different lengths are never equal.
  return std::ranges::equal(a, b, [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

bool matches(const FilterArgs& args, bool with_items, const Stockpile& stockpile) {
  // Setting both public_ and reserves rejects every stockpile.
  if (args.public_ && stockpile.is_reserve) return false;
  if (args.reserves && !stockpile.is_reserve) return false;
  const MapItem& map_item = *stockpile.map_item;
  if (args.faction && *args.faction != map_item.faction) return false;
  // An engaged optional compares with its contained string, byte for byte.
  if (args.hex && map_item.hex != args.hex) return false;
  if (args.stockpile_type && !equal_ignoring_ascii_case(*args.stockpile_type, map_item.type)) {
    return false;
  }
  if (with_items && stockpile.items.empty()) return false;
  return true;
}

std::vector<Stockpile> apply_filters(std::vector<Stockpile> stockpiles, const FilterArgs& args,
                                     bool with_items) {
  // Compacting in place move-assigns the kept records forward, keeping their order.
  std::erase_if(stockpiles,
                [&](const Stockpile& stockpile) { return !matches(args, with_items, stockpile); });
  return stockpiles;
}

std::expected<Faction, std::string> parse_faction(std::string_view text) {
  // A faction by its name or its initial.
  for (std::size_t i = 0; i < faction_names.size(); ++i) {
    const std::string_view name = faction_names[i];
    if (equal_ignoring_ascii_case(text, name) ||
        equal_ignoring_ascii_case(text, name.substr(0, 1))) {
      // The index into faction_names is cast to Faction, so the enumerators must follow that
      // array's order. For example, "W" matches the initial of "Warden".
      return static_cast<Faction>(i);
    }
  }
  std::string lowered(text);
  // The input is lowered only for the error message.
  std::ranges::transform(lowered, lowered.begin(), ascii_lower);
  return std::unexpected("invalid faction '" + lowered + "' (expected C/Colonial or W/Warden)");
}

}  // namespace stockrill
