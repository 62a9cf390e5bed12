/*
 * Loads readings from the history between optional time bounds, optionally for one stockpile key,
 * and keeps only the stockpiles that pass the filters. The query returns one row per sighting,
 * sorted by time, reading id and key. Rows in a row that share a reading id are gathered into one
 * Reading, and each stockpile's items are loaded from its contents id. When an item is asked for,
 * keep_item narrows the lines and stockpiles after loading, and readings left empty are dropped.
 */
#include <algorithm>
#include <limits>
#include <set>
#include <string>

#include "history/history.hpp"
#include "history/stored_records.hpp"

namespace stockrill {
namespace {

// Keeps only the lines of `code`, and only the stockpiles that held it in some reading; in a
// reading where such a stockpile did not, it holds 0.
void keep_item(std::vector<Reading>& readings, const std::string& code) {
  // holders is gathered over all readings first, so a stockpile that held the code only in a later
  // reading still counts in the earlier ones.
  std::set<std::string> holders;
  for (Reading& reading : readings) {
    for (SightedStockpile& sighted : reading.stockpiles) {
      std::erase_if(sighted.stockpile.items,
                    [&code](const StockpileItem& item) { return item.code != code; });
      if (!sighted.stockpile.items.empty()) holders.insert(sighted.key);
    }
  }
  for (Reading& reading : readings) {
    std::erase_if(reading.stockpiles, [&holders](const SightedStockpile& sighted) {
      return !holders.contains(sighted.key);
    });
    for (SightedStockpile& sighted : reading.stockpiles) {
      // For example, a stockpile that held 5 in one reading and none in the next gets a loose line
      // of 0 in the next.
      if (sighted.stockpile.items.empty()) sighted.stockpile.items.push_back({code, 0, false});
    }
  }
}

}  // namespace

std::expected<std::vector<Reading>, HistoryError> History::readings(const ReadingQuery& query) {
  try {
    sqlite::Transaction transaction(connection_, sqlite::Transaction::Kind::Deferred);
    sqlite::Statement select(
        connection_,
        "SELECT r.reading_id, r.read_at, s.key, c.source, c.faction, c.contents_id, "
        "s.type, s.hex, s.x, s.y, s.name, s.is_reserve "
        "FROM readings r JOIN sightings g ON g.reading_id = r.reading_id "
        "JOIN stockpiles s ON s.stockpile_id = g.stockpile_id "
        "JOIN contents c ON c.contents_id = g.contents_id "
        "WHERE r.read_at >= ?1 AND r.read_at <= ?2 AND (?3 IS NULL OR s.key = ?3) "
        "ORDER BY r.read_at, r.reading_id, s.key");
    // A missing bound becomes the lowest or highest int64, so the range test always has two
    // values.
    select
        .bind(1, query.since ? stored_time(*query.since) : std::numeric_limits<std::int64_t>::min())
        .bind(2,
              query.until ? stored_time(*query.until) : std::numeric_limits<std::int64_t>::max());
    // When no stockpile is given, ?3 stays NULL and every key matches.
    if (query.stockpile) select.bind(3, *query.stockpile);
    StoredItems items(connection_);
    std::vector<Reading> readings;
    while (select.step()) {
      Stockpile stockpile = stored_stockpile(select, 6, select.text(4));
      // A stockpile that fails the filters is skipped before its reading is opened, so a reading
      // whose stockpiles all fail does not appear.
      if (!matches(query.filters, false, stockpile)) continue;
      const std::int64_t reading_id = select.integer(0);
      // This relies on the ORDER BY to keep each reading's rows together.
      if (readings.empty() || readings.back().reading_id != reading_id) {
        readings.push_back({reading_id, time_of(select.integer(1)), {}});
      }
      stockpile.items = items.of(select.integer(5));
      readings.back().stockpiles.push_back(
          {std::string(select.text(2)), std::string(select.text(3)), std::move(stockpile)});
    }
    if (query.item) {
      keep_item(readings, *query.item);
      std::erase_if(readings, [](const Reading& reading) { return reading.stockpiles.empty(); });
    }
    return readings;
  } catch (const std::exception& failure) {
    return std::unexpected(error(failure));
  }
}

}  // namespace stockrill
