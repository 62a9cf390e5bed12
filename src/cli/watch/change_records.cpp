#include "cli/watch/change_records.hpp"

#include <utility>

#include "stockpiles/stockpile_json.hpp"

namespace stockrill {
namespace {

std::string compact_text(const Stockpile& stockpile) {
  std::string text;
  write_stockpile(stockpile, JsonStyle::Compact, 0, text);
  return text;
}

bool has_changed(const Stockpile& current, const Stockpile& previous, DiffMode mode) {
  switch (mode) {
    case DiffMode::ItemsOnly:
      return current.items != previous.items;
    case DiffMode::AnyField:
      // The JSON text covers every member the output shows, in the form it shows it.
      return compact_text(current) != compact_text(previous);
  }
  return true;
}

}  // namespace

void seed_previous(PreviousByKey& previous_by_key, std::vector<Stockpile> stockpiles) {
  for (Stockpile& stockpile : stockpiles) {
    StockpileKey key(stockpile);
    previous_by_key.insert_or_assign(std::move(key), std::move(stockpile));
  }
}

std::vector<Stockpile> changed_stockpiles(std::vector<Stockpile> stockpiles,
                                          PreviousByKey& previous_by_key, DiffMode mode) {
  std::vector<Stockpile> changed;
  // Every stockpile is compared with the previous read only, so two with one key both meet the
  // same stored entry.
  for (const Stockpile& stockpile : stockpiles) {
    const auto previous = previous_by_key.find(StockpileKey(stockpile));
    if (previous == previous_by_key.end() || has_changed(stockpile, previous->second, mode)) {
      changed.push_back(stockpile);
    }
  }
  previous_by_key.clear();
  seed_previous(previous_by_key, std::move(stockpiles));
  return changed;
}

}  // namespace stockrill
