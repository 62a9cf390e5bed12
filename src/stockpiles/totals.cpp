/*
 * Sums item quantities over stockpiles, one stockpile at a time, into groups keyed by nothing, by
 * hex, or by stockpile key. Each group holds a hash table of per-code tallies. add feeds one
 * stockpile, merge folds in another tally over different stockpiles, and finish turns the groups
 * in key order into sorted ItemTotal lists. compute_totals runs this over a vector. total_units
 * converts a total into units through the catalogue's crate size and gives nothing when the result
 * would leave the 64-bit range.
 */
#include "stockpiles/totals.hpp"

#include <algorithm>
#include <functional>
#include <limits>
#include <string_view>

namespace stockrill {
TotalsTally::TotalsTally(std::optional<TotalsGrouping> by) : by_(by) {
  // The ungrouped tally makes its single group up front, so group_of can return it directly and
  // finish emits one group even when no stockpile is added.
  if (!by_) groups_[std::nullopt];
}

// The map is searched with views, so that the stockpiles of one map item do not copy its hex for
// every lookup.
TotalsTally::GroupTally& TotalsTally::group_of(const Stockpile& stockpile) {
  if (!by_) return groups_.begin()->second;
  // Only stockpile grouping builds a key string. Hex grouping reads the map item's hex, and a
  // stockpile without a hex goes to the absent-key group.
  const std::optional<std::string> stockpile_key =
      *by_ == TotalsGrouping::Stockpile ? std::optional(StockpileKey(stockpile).text())
                                        : std::nullopt;
  const std::optional<std::string_view> key =
      stockpile_key ? std::optional<std::string_view>(*stockpile_key) : stockpile.map_item->hex;
  auto group = groups_.find(key);
  // The group is made before any item is looked at, so a stockpile with no items still leaves its
  // group behind, empty.
  if (group == groups_.end()) group = groups_.emplace(key, GroupTally{}).first;
  return group->second;
}

void TotalsTally::add(const Stockpile& stockpile) {
  GroupTally& group = group_of(stockpile);
  // The counter is bumped first, so stockpiles are numbered from 1 and `counted` of 0 means none
  // yet.
  ++added_;
  for (const StockpileItem& item : stockpile.items) {
    auto found = group.find(std::string_view(item.code));
    if (found == group.end()) found = group.emplace(item.code, CodeTally{}).first;
    CodeTally& tally = found->second;
    (item.crated ? tally.crated : tally.loose) += item.quantity;
    // A stockpile listing a code twice counts once: in stockpile 3, RifleW loose sets `counted` to
    // 3 and adds one, while RifleW crated finds 3 and adds nothing.
    if (tally.counted != added_) {
      tally.counted = added_;
      ++tally.stockpiles;
    }
  }
}

void TotalsTally::merge(TotalsTally&& other) {
  for (auto& [key, other_group] : other.groups_) {
    // Groups and codes missing here are created empty before being added to. Stockpile counts
    // simply add, because the two tallies never share a stockpile.
    GroupTally& group = groups_[key];
    for (auto& [code, other_tally] : other_group) {
      // A code new to this tally was counted in none of its stockpiles.
      CodeTally& tally = group.try_emplace(code, CodeTally{}).first->second;
      tally.loose += other_tally.loose;
      tally.crated += other_tally.crated;
      tally.stockpiles += other_tally.stockpiles;
    }
  }
}

Totals TotalsTally::finish() && {
  Totals totals{.by = by_};
  totals.groups.reserve(groups_.size());
  // The std::map yields groups in key order, absent key first, which is the order Totals promises.
  for (auto& [key, group] : groups_) {
    std::vector<ItemTotal> items;
    items.reserve(group.size());
    for (auto& [code, tally] : group) {
      items.push_back({.code = code,
                       .loose = tally.loose,
                       .crated = tally.crated,
                       .stockpiles = tally.stockpiles});
    }
    // std::less<> on std::string compares bytes, giving the byte-by-byte code order that
    // TotalsGroup documents.
    std::ranges::sort(items, std::less<>{}, &ItemTotal::code);
    totals.groups.push_back({key, std::move(items)});
  }
  return totals;
}

Totals compute_totals(const std::vector<Stockpile>& stockpiles, std::optional<TotalsGrouping> by) {
  TotalsTally tally(by);
  for (const Stockpile& stockpile : stockpiles) tally.add(stockpile);
  return std::move(tally).finish();
}

std::vector<std::string> unknown_codes(const Catalog& catalog, const Totals& totals) {
  return unknown_codes_among(catalog, totals.groups, &TotalsGroup::items, &ItemTotal::code);
}

std::optional<std::int64_t> total_units(const ItemTotal& total, const CatalogEntry* entry) {
  if (entry == nullptr || !entry->quantity_per_crate) return std::nullopt;
  constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t min = std::numeric_limits<std::int64_t>::min();
  const std::int64_t per_crate = *entry->quantity_per_crate;
  // The multiplication is guarded by division before it is done. For example, 4 crates of 40 gives
  // 160, well inside the range.
  if (total.crated > max / per_crate || total.crated < min / per_crate) return std::nullopt;
  const std::int64_t crated_units = total.crated * per_crate;
  // The addition's guard depends on the sign of crated_units: with 160 crated units and 7 loose, 7
  // is checked against max − 160, and the result is 167.
  if (crated_units > 0 ? total.loose > max - crated_units : total.loose < min - crated_units) {
    return std::nullopt;
  }
  return total.loose + crated_units;
}

}  // namespace stockrill
