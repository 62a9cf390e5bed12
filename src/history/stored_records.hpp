#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "history/sqlite.hpp"
#include "stockpiles/stockpile.hpp"

// Reading stored stockpiles back as records, for the queries.
namespace stockrill {

// The item lines of stored contents, each loaded once.
class StoredItems {
 public:
  explicit StoredItems(const sqlite::Connection& connection);
  const std::vector<StockpileItem>& of(std::int64_t contents_id);

 private:
  sqlite::Statement select_;
  std::unordered_map<std::int64_t, std::vector<StockpileItem>> loaded_;
};

// A record without items from the stockpile columns (type, hex, x, y, name, is_reserve) of a
// row, starting at `column`, and a faction's stored name.
Stockpile stored_stockpile(const sqlite::Statement& row, int column, std::string_view faction);

// Seconds since 1970 as the history stores times, and back.
std::int64_t stored_time(std::chrono::sys_seconds time);
std::chrono::sys_seconds time_of(std::int64_t stored);

}  // namespace stockrill
