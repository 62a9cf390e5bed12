#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "reader/properties.hpp"
#include "reader/scan_save.hpp"
#include "reader/struct_value.hpp"
#include "stockpiles/stockpile.hpp"

namespace stockrill {

// The stockpiles of the map items pinned for the Colonials ("PinnedMapToolTipsC"), then for the
// Wardens ("PinnedMapToolTipsW"): each map item's public stockpile followed by its reserves in
// stored order. Never fails: what the tree lacks becomes a default or is left out, and a missing
// time stamp is recorded in the map item's `errors`. Every text kept is copied, a map item's
// once for all its records.
std::vector<Stockpile> extract_stockpiles(const Properties& root);

// The same records and finding taken while a save is scanned (see scan_save), as
// extract_stockpiles and holds_map_item_lists give them for the save's root list: only the map
// items are read into memory, one at a time. Like the root list, it keeps for a key (name and
// index) given more than once its first position and its last value; of each list's name, the
// first key whose value is an array of structs counts, even an empty one.
class StockpileScan final : public RootVisitor {
 public:
  bool wants_elements(const PropertyKey& key) override;
  void take(const StructValue& element) override;
  void entry_read(bool struct_array) override;

  // Once the scan has succeeded.
  std::vector<Stockpile> stockpiles() &&;
  bool holds_map_item_lists() const;

 private:
  // The last value of one key of a list's name.
  struct KeyValue {
    bool struct_array = false;
    std::vector<Stockpile> records;
  };
  // The keys of one list's name, in the order of their first positions.
  struct ListKeys {
    std::vector<KeyValue> values;
    std::map<std::uint32_t, std::size_t> by_index;

    KeyValue* first_struct_array();
  };

  std::array<ListKeys, 2> lists_;
  // The entry being read: which list's name, its index, and what its elements gave so far.
  std::size_t list_ = 0;
  std::uint32_t index_ = 0;
  std::vector<Stockpile> taken_;
};

// True when the root holds either list of pinned map items, even an empty one. A save without
// both is a save of another game, or a save of Foxhole that keeps something else.
bool holds_map_item_lists(const Properties& root);

// The contents of a "StockpileInfo" value: the lists Items, ItemCrates, Vehicles,
// VehicleCrates, Structures and StructureCrates one after the other, each sorted by quantity,
// largest first, equal quantities in stored order. Empty when the value is not a nested list.
std::vector<StockpileItem> read_items(const StructValue& info);

// The upgrade levels that the stored level bytes give a map item of this type (compared case
// sensitively). Absent for a type without a known layout or when there are no bytes.
std::optional<Tech> decode_tech(std::string_view type, std::span<const std::uint8_t> levels);

// The text of the first entry named `name` that holds a Str, Name or Enum; entries of that name
// holding anything else are passed over. The view points into `list`.
std::optional<std::string_view> find_string(const Properties& list, std::string_view name);

}  // namespace stockrill
