/*
 * Measures each target against the stockpile records and orders the results. compute_needs
 * indexes, in one pass over the records, the item entries whose code some target names, by code
 * and by hex. Each target then takes its entries, places_of folds them into one place per
 * stockpile in scope, and measure sums those places into a Need with its status and gap.
 * Conversion to the target's unit goes through counted_in.
 */
#include "stockpiles/needs.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace stockrill {
namespace {

// An item entry: the stockpile's and the item's place in their lists.
struct Entry {
  std::size_t stockpile;
  std::size_t item;
};

// The entries of one code, all of them and by hex, in record order; a target with a hex reads
// only that hex's.
struct CodeEntries {
  std::vector<Entry> all;
  std::unordered_map<std::string_view, std::vector<Entry>> by_hex;
};

using EntryIndex = std::unordered_map<std::string_view, CodeEntries>;

EntryIndex index_entries(const std::vector<Stockpile>& stockpiles, const Targets& targets) {
  EntryIndex index;
  // Every target's code becomes a key before the walk, so items that no target names are skipped
  // and the at() in entries_for finds each code; targets that share a code share one key.
  for (const Target& target : targets.targets) index.try_emplace(target.code);
  for (std::size_t s = 0; s < stockpiles.size(); ++s) {
    const Stockpile& stockpile = stockpiles[s];
    for (std::size_t i = 0; i < stockpile.items.size(); ++i) {
      const auto found = index.find(stockpile.items[i].code);
      if (found == index.end()) continue;
      found->second.all.push_back({s, i});
      // Entries are appended in record order, stockpile by stockpile, so one stockpile's entries
      // stay together in each list, which places_of relies on.
      if (stockpile.map_item->hex) found->second.by_hex[*stockpile.map_item->hex].push_back({s, i});
    }
  }
  return index;
}

const std::vector<Entry>& entries_for(const EntryIndex& index, const Target& target) {
  static const std::vector<Entry> none;
  const CodeEntries& code = index.at(target.code);
  // Without a hex every entry of the code is read; the scope's other conditions are checked in
  // places_of.
  if (!target.scope.hex) return code.all;
  const auto found = code.by_hex.find(*target.scope.hex);
  return found == code.by_hex.end() ? none : found->second;
}

void add_quantity(ItemTotal& total, const StockpileItem& item) {
  (item.crated ? total.crated : total.loose) += item.quantity;
}

void add_totals(ItemTotal& total, const ItemTotal& more) {
  total.loose += more.loose;
  total.crated += more.crated;
  total.stockpiles += more.stockpiles;
}

std::int64_t counted_in(TargetUnit unit, const ItemTotal& held, std::optional<std::int64_t> units) {
  switch (unit) {
    case TargetUnit::Crates:
      return held.crated;
    case TargetUnit::Items:
      return held.loose;
    case TargetUnit::Units:
      // Units are only known with a crate size; without one the amount counts as the largest
      // 64-bit number, so such a target never falls short of its minimum.
      return units.value_or(std::numeric_limits<std::int64_t>::max());
  }
  return 0;
}

// An age exactly equal to the threshold is not stale: with 48 hours (172800 s), a stamp 172800 s
// old is fresh and one 172801 s old is stale.
bool is_stale(const MapItem& map_item, Timestamp now, std::chrono::seconds stale_after) {
  return !map_item.timestamp || now.seconds - map_item.timestamp->seconds > stale_after;
}

// The stockpiles in scope that list the code, each once with its quantities summed.
std::vector<NeedPlace> places_of(const Target& target, const std::vector<Stockpile>& stockpiles,
                                 const std::vector<Entry>& entries, const CatalogEntry* entry,
                                 Timestamp now, std::chrono::seconds stale_after) {
  std::vector<NeedPlace> places;
  std::optional<std::size_t> last_stockpile;
  for (const Entry& at : entries) {
    const Stockpile& stockpile = stockpiles[at.stockpile];
    if (!target.scope.contains(stockpile)) continue;
    // Adjacent entries share a stockpile, so a new index starts a new place, and later entries of
    // that stockpile, loose or crated, add to it.
    if (last_stockpile != at.stockpile) {
      places.push_back(NeedPlace{.stockpile = at.stockpile,
                                 .map_item = stockpile.map_item,
                                 .name = stockpile.name,
                                 .is_reserve = stockpile.is_reserve,
                                 .source = stockpile.source,
                                 .held = {.code = target.code, .stockpiles = 1},
                                 .stale = is_stale(*stockpile.map_item, now, stale_after)});
      last_stockpile = at.stockpile;
    }
    add_quantity(places.back().held, stockpile.items[at.item]);
  }
  for (NeedPlace& place : places) {
    place.units = total_units(place.held, entry);
    place.counted = counted_in(target.unit, place.held, place.units);
  }
  std::ranges::stable_sort(places, std::ranges::greater{}, &NeedPlace::counted);
  return places;
}

Need measure(const Target& target, std::vector<NeedPlace> places, const CatalogEntry* entry) {
  Need need{.target = target, .held = {.code = target.code}};
  // Only the stale places, converted to the target's unit on their own.
  ItemTotal stale{.code = target.code};
  for (const NeedPlace& place : places) {
    add_totals(need.held, place.held);
    if (place.stale) add_totals(stale, place.held);
  }
  need.units = total_units(need.held, entry);
  need.counted = counted_in(target.unit, need.held, need.units);
  need.stale = counted_in(target.unit, stale, total_units(stale, entry));
  // Short is checked first. With min 100 and max 500, 60 counted gives shortfall 40, 650 gives
  // surplus 150, and anything from 100 to 500 stays Met with both gaps 0.
  if (need.counted < target.min) {
    need.status = NeedStatus::Short;
    need.shortfall = target.min - need.counted;
  } else if (target.max && need.counted > *target.max) {
    need.status = NeedStatus::Surplus;
    need.surplus = need.counted - *target.max;
  }
  need.places = std::move(places);
  return need;
}

// The order of the answer: status first, then the gap relative to the bound it passes, largest
// first. A maximum of 0 makes any surplus infinitely large.
std::pair<NeedStatus, double> rank(const Need& need) {
  switch (need.status) {
    // The share is negated so that a larger relative gap sorts first in the ascending sort:
    // shortfalls of 40 of 100 (-0.4) and 10 of 20 (-0.5) put the second one first.
    case NeedStatus::Short:
      return {need.status,
              -static_cast<double>(need.shortfall) / static_cast<double>(need.target.min)};
    case NeedStatus::Surplus:
      return {need.status,
              -static_cast<double>(need.surplus) / static_cast<double>(*need.target.max)};
    case NeedStatus::Met:
      break;
  }
  return {need.status, 0.0};
}

}  // namespace

Needs compute_needs(const std::vector<Stockpile>& stockpiles, const Targets& targets,
                    const Catalog* catalog, Timestamp now, std::chrono::seconds stale_after) {
  const EntryIndex index = index_entries(stockpiles, targets);
  Needs needs{.now = now, .stale_after = stale_after};
  needs.needs.reserve(targets.targets.size());
  for (const Target& target : targets.targets) {
    // Without a catalogue no crate size is known, so every Units target counts as the largest
    // 64-bit number.
    const CatalogEntry* entry = catalog != nullptr ? catalog->find(target.code) : nullptr;
    needs.needs.push_back(measure(
        target, places_of(target, stockpiles, entries_for(index, target), entry, now, stale_after),
        entry));
  }
  // Pairs compare status first, and NeedStatus lists Short, Surplus and Met in that order, which
  // gives the order of the answer.
  std::ranges::stable_sort(needs.needs, {}, rank);
  return needs;
}

std::int64_t amount_in_unit(TargetUnit unit, const ItemTotal& held, const CatalogEntry* entry) {
  return counted_in(unit, held, total_units(held, entry));
}

std::optional<std::chrono::seconds> stale_after_from_hours(double hours) {
  if (std::isnan(hours) || hours < 0.0 || hours > max_stale_after_hours) return std::nullopt;
  // 1.5 hours gives 5400 s; 0.0001 hours (0.36 s) rounds to 0.
  return std::chrono::seconds{std::llround(hours * 3600.0)};
}

bool any_short(const Needs& needs) {
  return std::ranges::any_of(needs.needs,
                             [](const Need& need) { return need.status == NeedStatus::Short; });
}

}  // namespace stockrill
