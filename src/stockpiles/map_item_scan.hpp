#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "reader/properties.hpp"
#include "reader/scan_save.hpp"
#include "reader/struct_value.hpp"
#include "stockpiles/extract.hpp"
#include "stockpiles/stockpile.hpp"

namespace stockrill {

// Takes the stockpiles of the map items while a save is scanned (see scan_save), as
// extract_stockpiles and holds_map_item_lists give them for the save's root list: only the map
// items are read into memory, one at a time. Like the root list, it keeps for a key (name and
// index) given more than once its first position and its last value; of each list's name, the
// first key whose value is an array of structs counts, even an empty one.
//
// What is kept of a key's value is a `Keep`, copied from the one given for each value read, whose
// `add(std::vector<Stockpile>&)` takes the records of one map item, which it may move from. A
// value that is no array of structs, or an array that failed part of the way, keeps nothing.
template <class Keep>
class MapItemScan final : public RootVisitor {
 public:
  explicit MapItemScan(Keep empty = Keep{}) : empty_(std::move(empty)), taken_(empty_) {}

  bool wants_elements(const PropertyKey& key) override {
    const std::optional<std::size_t> list = map_item_list(key.name());
    if (!list) return false;
    list_ = *list;
    index_ = key.index;
    taken_ = empty_;
    return true;
  }

  void take(const StructValue& element) override {
    records_.clear();
    extract_map_item_element(element, list_, codes_, records_);
    if (!records_.empty()) taken_.add(records_);
  }

  void entry_read(bool struct_array) override {
    ListKeys& keys = lists_[list_];
    const auto [at, added] = keys.by_index.try_emplace(index_, keys.values.size());
    if (added) keys.values.emplace_back();
    std::optional<Keep>& value = keys.values[at->second];
    if (struct_array) {
      value = std::move(taken_);
    } else {
      value.reset();
    }
    taken_ = empty_;
  }

  // Once the scan has succeeded: what was kept of the value that counts of each list's name, in
  // extraction order; null for a name without one.
  std::array<Keep*, 2> counted() {
    std::array<Keep*, 2> counted{};
    for (std::size_t list = 0; list < lists_.size(); ++list) {
      std::vector<std::optional<Keep>>& values = lists_[list].values;
      const auto found = std::ranges::find_if(values, kept);
      if (found != values.end()) counted[list] = &**found;
    }
    return counted;
  }

  bool holds_map_item_lists() const {
    return std::ranges::any_of(
        lists_, [](const ListKeys& keys) { return std::ranges::any_of(keys.values, kept); });
  }

 private:
  static bool kept(const std::optional<Keep>& value) { return value.has_value(); }

  // The keys of one list's name, in the order of their first positions, each with what its last
  // value kept: nothing when that was no array of structs.
  struct ListKeys {
    std::vector<std::optional<Keep>> values;
    std::map<std::uint32_t, std::size_t> by_index;
  };

  Keep empty_;
  std::array<ListKeys, 2> lists_;
  // The entry being read: which list's name, its index, and what its elements gave so far.
  std::size_t list_ = 0;
  std::uint32_t index_ = 0;
  Keep taken_;
  // The records of the map item being taken, and the item codes of all records, each once.
  std::vector<Stockpile> records_;
  SharedTexts codes_;
};

// Keeps the records themselves.
struct StockpileRecords {
  std::vector<Stockpile> records;

  void add(std::vector<Stockpile>& map_item) {
    std::ranges::move(map_item, std::back_inserter(records));
  }
};

using StockpileScan = MapItemScan<StockpileRecords>;

// Once the scan has succeeded: the records of the lists that count, in extraction order.
std::vector<Stockpile> scanned_stockpiles(StockpileScan& scan);

}  // namespace stockrill
