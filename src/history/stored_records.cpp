#include "history/stored_records.hpp"

#include <memory>

namespace stockrill {

StoredItems::StoredItems(const sqlite::Connection& connection)
    : select_(connection,
              "SELECT code, quantity, crated FROM items WHERE contents_id = ?1 ORDER BY position") {}

const std::vector<StockpileItem>& StoredItems::of(std::int64_t contents_id) {
  const auto [at, added] = loaded_.try_emplace(contents_id);
  if (added) {
    select_.bind(1, contents_id);
    while (select_.step()) {
      at->second.push_back({std::string(select_.text(0)),
                            static_cast<std::int32_t>(select_.integer(1)),
                            select_.integer(2) != 0});
    }
    select_.reset();
  }
  return at->second;
}

Stockpile stored_stockpile(const sqlite::Statement& row, int column, std::string_view faction) {
  MapItem map_item;
  map_item.type = std::string(row.text(column));
  if (!row.is_null(column + 1)) map_item.hex = std::string(row.text(column + 1));
  if (!row.is_null(column + 2) && !row.is_null(column + 3)) {
    map_item.coords = Coords{row.number(column + 2), row.number(column + 3)};
  }
  map_item.faction = faction == faction_name(Faction::Colonial) ? Faction::Colonial
                                                                : Faction::Warden;
  Stockpile stockpile;
  stockpile.map_item = std::make_shared<const MapItem>(std::move(map_item));
  stockpile.name = std::string(row.text(column + 4));
  stockpile.is_reserve = row.integer(column + 5) != 0;
  return stockpile;
}

std::int64_t stored_time(std::chrono::sys_seconds time) {
  return time.time_since_epoch().count();
}

std::chrono::sys_seconds time_of(std::int64_t stored) {
  return std::chrono::sys_seconds(std::chrono::seconds(stored));
}

}  // namespace stockrill
