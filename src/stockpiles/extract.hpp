#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "reader/properties.hpp"
#include "reader/struct_value.hpp"
#include "stockpiles/stockpile.hpp"

namespace stockrill {

// The stockpiles of the map items pinned for the Colonials ("PinnedMapToolTipsC"), then for the
// Wardens ("PinnedMapToolTipsW"): each map item's public stockpile followed by its reserves in
// stored order. Never fails: what the tree lacks becomes a default or is left out, and a missing
// time stamp is recorded in the map item's `errors`. Every text kept is copied, a map item's
// once for all its records and an item code once for all the records that hold it.
std::vector<Stockpile> extract_stockpiles(const Properties& root);

// Which list of pinned map items a root entry of this name is: 0 for the Colonials'
// ("PinnedMapToolTipsC"), 1 for the Wardens' ("PinnedMapToolTipsW"), in the order in which
// extract_stockpiles gives them; absent for any other name.
std::optional<std::size_t> map_item_list(std::string_view name);

// Appends to `out` the records that extract_stockpiles gives for an element of that list: none
// when the element is no map item with details. Item codes are shared through `codes`.
void extract_map_item_element(const StructValue& element, std::size_t list, SharedTexts& codes,
                              std::vector<Stockpile>& out);

// True when the root holds either list of pinned map items, even an empty one. A save without
// both is a save of another game, or a save of Foxhole that keeps something else.
bool holds_map_item_lists(const Properties& root);

// The contents of a "StockpileInfo" value: the lists Items, ItemCrates, Vehicles,
// VehicleCrates, Structures and StructureCrates one after the other, each sorted by quantity,
// largest first, equal quantities in stored order. Empty when the value is not a nested list.
// Item codes are shared through `codes`.
std::vector<StockpileItem> read_items(const StructValue& info, SharedTexts& codes);

// The upgrade levels that the stored level bytes give a map item of this type (compared case
// sensitively). Absent for a type without a known layout or when there are no bytes.
std::optional<Tech> decode_tech(std::string_view type, std::span<const std::uint8_t> levels);

// The text of the first entry named `name` that holds a Str, Name or Enum; entries of that name
// holding anything else are passed over. The view points into `list`.
std::optional<std::string_view> find_string(const Properties& list, std::string_view name);

}  // namespace stockrill
