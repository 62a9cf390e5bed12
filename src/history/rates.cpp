/*
 * Works out how much of each item was used and supplied over a window that ends at the last
 * reading at or before query.until. History::rates reads every sighting up to that end, ordered by
 * stockpile and time. It builds a StockpileTrack for each stockpile: the distinct contents ids in
 * order, starting from the last one at or before the window's start. It then compares each
 * contents with the one before it line by line, adding rises to supplied and falls to used. The
 * results are gathered into rows keyed by group, code and crated. rates_of runs the
 * stockpile-grouped form and keeps only the keys of the given records.
 */
#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "history/history.hpp"
#include "history/stored_records.hpp"

namespace stockrill {
namespace {

constexpr double seconds_per_day = 86'400.0;

// An item line's identity within a stockpile: its code, loose or crated.
using Line = std::tuple<std::string, bool>;

// Lines with the same code and crated state are summed into one entry. An empty `only` keeps every
// code.
std::map<Line, std::int64_t> quantities(const std::vector<StockpileItem>& items,
                                        const std::optional<std::string>& only) {
  std::map<Line, std::int64_t> result;
  for (const StockpileItem& item : items) {
    if (!only || item.code == *only) result[{std::string(item.code), item.crated}] += item.quantity;
  }
  return result;
}

// The contents that one stockpile had over the window, in time order, starting with those of
// its last reading at or before the window's start, which the changes are counted from.
struct StockpileTrack {
  Stockpile stockpile{};
  std::string key{};
  // Ids of contents rows, with no id repeated back to back.
  std::vector<std::int64_t> contents{};
  // A stockpile seen only before the window's start adds no rows.
  bool seen_in_window = false;
};

// When grouping by hex, a stockpile without a hex gets nullopt, the same group value that All
// gives.
std::optional<std::string> group_of(const StockpileTrack& track, RateGrouping by) {
  switch (by) {
    case RateGrouping::Stockpile:
      return track.key;
    case RateGrouping::Hex:
      return track.stockpile.map_item->hex;
    case RateGrouping::All:
      break;
  }
  return std::nullopt;
}

}  // namespace

std::expected<RateReport, HistoryError> History::rates(const RateQuery& query) {
  try {
    sqlite::Transaction transaction(connection_, sqlite::Transaction::Kind::Deferred);
    sqlite::Statement last(connection_,
                           "SELECT max(read_at) FROM readings WHERE ?1 IS NULL OR read_at <= ?1");
    if (query.until) last.bind(1, stored_time(*query.until));
    RateReport report;
    // With no readings at all, the report is returned empty, with neither from nor to set.
    if (!last.step() || last.is_null(0)) return report;
    const std::int64_t end = last.integer(0);
    // For example, an end of 1,000,000 with a 24-hour window gives a start of 913,600.
    const std::int64_t start =
        end - std::chrono::duration_cast<std::chrono::seconds>(query.window).count();

    sqlite::Statement select(
        connection_,
        "SELECT g.stockpile_id, r.read_at, g.contents_id, c.faction, s.key, "
        "s.type, s.hex, s.x, s.y, s.name, s.is_reserve "
        "FROM sightings g JOIN readings r ON r.reading_id = g.reading_id "
        "JOIN stockpiles s ON s.stockpile_id = g.stockpile_id "
        "JOIN contents c ON c.contents_id = g.contents_id "
        "WHERE r.read_at <= ?1 ORDER BY g.stockpile_id, r.read_at, r.reading_id");
    // The ORDER BY sends each stockpile's sightings together and in time order, which the track
    // building below relies on.
    select.bind(1, end);
    std::unordered_map<std::int64_t, StockpileTrack> tracks;
    std::vector<std::int64_t> order;
    std::int64_t first_in_window = end;
    bool history_before_window = false;
    while (select.step()) {
      const std::int64_t stockpile_id = select.integer(0);
      const std::int64_t read_at = select.integer(1);
      const std::int64_t contents_id = select.integer(2);
      // order keeps first appearance, so rows are later built in the order of the stockpile ids.
      auto [at, added] = tracks.try_emplace(stockpile_id);
      StockpileTrack& track = at->second;
      if (added) {
        order.push_back(stockpile_id);
        track.key = std::string(select.text(4));
      }
      // The latest record decides the filters: the faction may have changed.
      track.stockpile = stored_stockpile(select, 5, select.text(3));
      if (read_at <= start) {
        history_before_window = true;
        // Only the latest contents at or before the start is kept, as the baseline that changes
        // are counted from.
        track.contents.assign(1, contents_id);
      } else {
        first_in_window = std::min(first_in_window, read_at);
        track.seen_in_window = true;
        // A repeated contents id means nothing changed, so it is not added again.
        if (track.contents.empty() || track.contents.back() != contents_id) {
          track.contents.push_back(contents_id);
        }
      }
    }
    // If any stockpile was seen before the window, the span is the whole window; otherwise it
    // starts at the first reading inside it. For example, a history that began 6 hours before the
    // end gives 0.25 days for a 24-hour window.
    const std::int64_t from = history_before_window ? start : first_in_window;
    report.from = time_of(from);
    report.to = time_of(end);
    // days is 0 when every sighting in the window has the end's time.
    const double days = static_cast<double>(end - from) / seconds_per_day;

    StoredItems items(connection_);
    std::map<std::tuple<std::optional<std::string>, std::string, bool>, ItemRate> rows;
    for (const std::int64_t stockpile_id : order) {
      const StockpileTrack& track = tracks.at(stockpile_id);
      // Filters are applied to the latest stored record of the stockpile.
      if (!track.seen_in_window || !matches(query.filters, false, track.stockpile)) continue;
      const std::optional<std::string> group = group_of(track, query.by);
      // Finds or creates the row of this group and line, and sets the row's identity fields.
      auto row = [&](const Line& line) -> ItemRate& {
        ItemRate& rate = rows[{group, std::get<0>(line), std::get<1>(line)}];
        rate.group = group;
        rate.code = std::get<0>(line);
        rate.crated = std::get<1>(line);
        return rate;
      };
      // With a single contents id there is nothing to compare, and the line quantities only add to
      // held.
      std::map<Line, std::int64_t> before =
          quantities(items.of(track.contents.front()), query.item);
      for (std::size_t i = 1; i < track.contents.size(); ++i) {
        std::map<Line, std::int64_t> after = quantities(items.of(track.contents[i]), query.item);
        for (const auto& [line, quantity] : after) {
          const auto old = before.find(line);
          // For example, before 10 and after 4 gives a change of -6, which adds 6 to used.
          const std::int64_t change = quantity - (old == before.end() ? 0 : old->second);
          if (change > 0) row(line).supplied += change;
          if (change < 0) row(line).used -= change;
        }
        // A line that disappeared counts in full: as used if it was positive, as supplied if it
        // was negative.
        for (const auto& [line, quantity] : before) {
          if (!after.contains(line) && quantity > 0) row(line).used += quantity;
          if (!after.contains(line) && quantity < 0) row(line).supplied -= quantity;
        }
        before = std::move(after);
      }
      // held is the quantity in each stockpile's last contents.
      for (const auto& [line, quantity] : before) row(line).held += quantity;
    }

    for (auto& [ignored, rate] : rows) {
      // Rows with nothing held, used or supplied are left out of the report.
      if (rate.held == 0 && rate.used == 0 && rate.supplied == 0) continue;
      // A zero-day span leaves all three rate fields unset.
      if (days > 0) {
        rate.used_per_day = static_cast<double>(rate.used) / days;
        rate.supplied_per_day = static_cast<double>(rate.supplied) / days;
        if (*rate.used_per_day > 0)
          rate.days_left = static_cast<double>(rate.held) / *rate.used_per_day;
      }
      report.rates.push_back(std::move(rate));
    }
    return report;
  } catch (const std::exception& failure) {
    return std::unexpected(error(failure));
  }
}

std::expected<RateReport, HistoryError> History::rates_of(std::span<const Stockpile> records,
                                                          std::chrono::hours window) {
  // Grouping by stockpile makes every row's group the stockpile key, which the erase_if below
  // compares.
  std::expected<RateReport, HistoryError> report =
      rates({.by = RateGrouping::Stockpile, .window = window});
  if (!report) return report;
  std::unordered_set<std::string> keys;
  for (const Stockpile& stockpile : records) keys.insert(StockpileKey(stockpile).text());
  std::erase_if(report->rates,
                [&keys](const ItemRate& rate) { return !keys.contains(*rate.group); });
  return report;
}

}  // namespace stockrill
