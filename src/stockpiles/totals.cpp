#include "stockpiles/totals.hpp"

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <string_view>
#include <unordered_map>

namespace stockrill {
namespace {

struct Tally {
  ItemTotal total;
  // The last stockpile counted, so that a code listed twice in one stockpile counts it once.
  const Stockpile* counted = nullptr;
};

// Tallied in a hash table, which a save's few hundred codes keep small, then sorted by code.
std::vector<ItemTotal> item_totals(const std::vector<const Stockpile*>& stockpiles) {
  std::unordered_map<std::string_view, Tally> tallies;
  for (const Stockpile* stockpile : stockpiles) {
    for (const StockpileItem& item : stockpile->items) {
      Tally& tally =
          tallies.try_emplace(item.code, Tally{ItemTotal{.code = item.code}}).first->second;
      (item.crated ? tally.total.crated : tally.total.loose) += item.quantity;
      if (tally.counted != stockpile) {
        tally.counted = stockpile;
        ++tally.total.stockpiles;
      }
    }
  }
  std::vector<ItemTotal> totals;
  totals.reserve(tallies.size());
  for (auto& [code, tally] : tallies) totals.push_back(std::move(tally.total));
  std::ranges::sort(totals, std::less<>{}, &ItemTotal::code);
  return totals;
}

// Groups by key, the absent key first; the map is searched with views, so that the stockpiles
// of one map item do not copy its hex for every lookup.
using Members = std::map<std::optional<std::string>, std::vector<const Stockpile*>, std::less<>>;

void add_member(Members& members, std::optional<std::string_view> key, const Stockpile& stockpile) {
  auto group = members.find(key);
  if (group == members.end()) group = members.emplace(key, std::vector<const Stockpile*>{}).first;
  group->second.push_back(&stockpile);
}

}  // namespace

Totals compute_totals(const std::vector<Stockpile>& stockpiles, std::optional<TotalsGrouping> by) {
  Members members;
  if (!by) members[std::nullopt];
  for (const Stockpile& stockpile : stockpiles) {
    if (!by) {
      members.begin()->second.push_back(&stockpile);
    } else if (*by == TotalsGrouping::Hex) {
      add_member(members, stockpile.map_item->hex, stockpile);
    } else {
      add_member(members, StockpileKey(stockpile).text(), stockpile);
    }
  }
  Totals totals{.by = by};
  totals.groups.reserve(members.size());
  for (auto& [key, group] : members) totals.groups.push_back({key, item_totals(group)});
  return totals;
}

std::optional<std::int64_t> total_units(const ItemTotal& total, const CatalogEntry* entry) {
  if (entry == nullptr || !entry->quantity_per_crate) return std::nullopt;
  constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t min = std::numeric_limits<std::int64_t>::min();
  const std::int64_t per_crate = *entry->quantity_per_crate;
  if (total.crated > max / per_crate || total.crated < min / per_crate) return std::nullopt;
  const std::int64_t crated_units = total.crated * per_crate;
  if (crated_units > 0 ? total.loose > max - crated_units : total.loose < min - crated_units) {
    return std::nullopt;
  }
  return total.loose + crated_units;
}

}  // namespace stockrill
