#pragma once

#include <unordered_map>
#include <vector>

#include "stockpiles/stockpile.hpp"

namespace stockrill {

// What makes a stockpile of a new read count as changed.
enum class DiffMode {
  AnyField,   // any member of its JSON object, time stamp and errors included
  ItemsOnly,  // its item list, in order
};

// The stockpiles of the last successful read, by their keys.
using PreviousByKey = std::unordered_map<StockpileKey, Stockpile, StockpileKey::Hash>;

// Stores the stockpiles under their keys; of two with one key the later is kept.
void seed_previous(PreviousByKey& previous_by_key, std::vector<Stockpile> stockpiles);

// The stockpiles that are new or changed since `previous_by_key`, copied, in list order.
// `previous_by_key` then holds exactly the stockpiles of the list, so one that disappeared is
// not reported and counts as new if it comes back.
std::vector<Stockpile> changed_stockpiles(std::vector<Stockpile> stockpiles,
                                          PreviousByKey& previous_by_key, DiffMode mode);

}  // namespace stockrill
