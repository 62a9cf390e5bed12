/*
 * Fills in each need's use from the history. A rate report over the window, limited to the given
 * records, gives the use per day, and the readings inside that report's span give what was held
 * after each reading. add_need_use builds one key-to-record map, which both helpers use to decide
 * whether a history stockpile is in a target's scope. It also caches the readings for each item
 * code, so needs that share a code query the history only once. Amounts are converted to the
 * target's unit with the catalog entry before they are summed.
 */
#include "history/need_use.hpp"

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace stockrill {
namespace {

// The records by key; the first of a key stands for it.
using RecordsByKey = std::unordered_map<std::string, const Stockpile*>;

// A key with no record among the records is never in scope, even when the history knows it. Scope
// is judged on the record, not on the history's stored copy.
bool in_scope(const RecordsByKey& records, const std::string& key, const TargetScope& scope) {
  const auto found = records.find(key);
  return found != records.end() && scope.contains(*found->second);
}

// Sums the matching lines, kept apart as crated or loose. For example, lines (5 loose, 3 crated, 2
// loose) give loose 7 and crated 3. A code the stockpile lacks gives zero for both.
ItemTotal item_total(const Stockpile& stockpile, const std::string& code) {
  ItemTotal total{.code = code};
  for (const StockpileItem& item : stockpile.items) {
    if (item.code != code) continue;
    (item.crated ? total.crated : total.loose) += item.quantity;
  }
  return total;
}

std::optional<double> used_per_day(const Need& need, const RateReport& report,
                                   const RecordsByKey& records, const CatalogEntry* entry) {
  // With no span, or a span of zero length, the rate is unknown; this check also avoids dividing
  // by zero days.
  if (!report.from || !report.to || *report.to <= *report.from) return std::nullopt;
  ItemTotal used{.code = need.target.code};
  for (const ItemRate& rate : report.rates) {
    // The report comes from rates_of, which groups by stockpile, so every row's group holds a
    // stockpile key and can be dereferenced.
    if (rate.code != need.target.code || !in_scope(records, *rate.group, need.target.scope)) {
      continue;
    }
    (rate.crated ? used.crated : used.loose) += rate.used;
  }
  // The span is measured in days as a fraction. For example, 36 hours gives 1.5 days, so 30 used
  // gives 20 per day.
  const double days =
      std::chrono::duration<double, std::ratio<86400>>(*report.to - *report.from).count();
  return static_cast<double>(amount_in_unit(need.target.unit, used, entry)) / days;
}

std::vector<std::pair<std::chrono::sys_seconds, std::int64_t>> held_over_window(
    const Need& need, const std::vector<Reading>& readings, const RecordsByKey& records,
    const CatalogEntry* entry) {
  std::vector<std::pair<std::chrono::sys_seconds, std::int64_t>> held;
  // Holds the last known amount of each in-scope stockpile. A stockpile missing from a later
  // reading keeps adding its last amount to the total.
  std::map<std::string, std::int64_t> latest;
  for (const Reading& reading : readings) {
    bool seen = false;
    for (const SightedStockpile& sighted : reading.stockpiles) {
      if (!in_scope(records, sighted.key, need.target.scope)) continue;
      latest[sighted.key] =
          amount_in_unit(need.target.unit, item_total(sighted.stockpile, need.target.code), entry);
      seen = true;
    }
    // A reading that shows none of the in-scope stockpiles adds no point to the series.
    if (!seen) continue;
    std::int64_t total = 0;
    for (const auto& [key, amount] : latest) {
      // The total stops at the int64 maximum instead of overflowing.
      total = amount > std::numeric_limits<std::int64_t>::max() - total
                  ? std::numeric_limits<std::int64_t>::max()
                  : total + amount;
    }
    held.emplace_back(reading.read_at, total);
  }
  return held;
}

}  // namespace

std::expected<void, HistoryError> add_need_use(Needs& needs, History& history,
                                               std::span<const Stockpile> records,
                                               const Catalog* catalog, std::chrono::hours window) {
  const std::expected<RateReport, HistoryError> report = history.rates_of(records, window);
  if (!report) return std::unexpected(report.error());
  RecordsByKey by_key;
  // try_emplace keeps the first record of a key, and that record then stands for the key.
  for (const Stockpile& stockpile : records)
    by_key.try_emplace(StockpileKey(stockpile).text(), &stockpile);
  // The readings of the window, of each code once.
  std::unordered_map<std::string, std::vector<Reading>> readings_of_code;
  for (Need& need : needs.needs) {
    const std::string& code = need.target.code;
    const CatalogEntry* entry = catalog != nullptr ? catalog->find(code) : nullptr;
    auto readings = readings_of_code.find(code);
    if (readings == readings_of_code.end()) {
      std::vector<Reading> found;
      // Without report->from the window held no readings, so found stays empty and the need gets
      // no held points.
      if (report->from) {
        // A named query: MinGW's GCC takes the temporary's optional members for uninitialised.
        ReadingQuery query;
        query.item = code;
        query.since = report->from;
        query.until = report->to;
        std::expected<std::vector<Reading>, HistoryError> read = history.readings(query);
        if (!read) return std::unexpected(read.error());
        found = std::move(*read);
      }
      // An empty result is cached as well, so a code with no readings is not queried again.
      readings = readings_of_code.emplace(code, std::move(found)).first;
    }
    NeedUse use{.used_per_day = used_per_day(need, *report, by_key, entry),
                .held_over_window = held_over_window(need, readings->second, by_key, entry)};
    // Days left are set only for a positive rate. For example, counted 120 at 20 per day gives 6
    // days.
    if (use.used_per_day && *use.used_per_day > 0) {
      use.days_left = static_cast<double>(need.counted) / *use.used_per_day;
    }
    need.use = std::move(use);
  }
  needs.use_window = window;
  return {};
}

}  // namespace stockrill
