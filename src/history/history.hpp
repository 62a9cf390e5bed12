#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "format/enum_names.hpp"
#include "history/sqlite.hpp"
#include "stockpiles/filters.hpp"
#include "stockpiles/stockpile.hpp"

namespace stockrill {

// A failure of a history operation: the file, what was wrong with it or what SQLite reported.
struct HistoryError {
  std::string message;
};

// The records of one save in a reading, and the save's path as text.
struct SaveRecords {
  std::string source;
  std::span<const Stockpile> stockpiles;
};

// What a reading added.
struct RecordSummary {
  std::int64_t reading_id = 0;
  // The stockpiles of the reading, and those of them whose contents were new and so stored.
  std::int64_t seen = 0;
  std::int64_t stored = 0;
};

// A stockpile as one reading saw it. The `stockpile` record holds what the history keeps:
// type, hex, coordinates, name, reserve flag, faction and items (no time stamp or upgrades).
struct SightedStockpile {
  std::string key;
  std::string source;
  Stockpile stockpile;
};

struct Reading {
  std::int64_t reading_id = 0;
  std::chrono::sys_seconds read_at{};
  std::vector<SightedStockpile> stockpiles{};
};

// Which readings to return; an absent field selects everything.
struct ReadingQuery {
  FilterArgs filters{};
  // An item code: each stockpile's line of the code only, and only the stockpiles that held it
  // in a reading of the range (with quantity 0 in the readings where they did not).
  std::optional<std::string> item{};
  // A stockpile key ("type:hex:x,y:name", as `StockpileKey::text`).
  std::optional<std::string> stockpile{};
  std::optional<std::chrono::sys_seconds> since{};
  std::optional<std::chrono::sys_seconds> until{};
};

// What rates are summed over: each stockpile, each hex, or all the stockpiles together.
enum class RateGrouping { Stockpile, Hex, All };

// Indexed by grouping: the values of `history --by`.
inline constexpr std::array rate_grouping_names =
    std::to_array<std::string_view>({"stockpile", "hex", "all"});
static_assert(names_every_enumerator<RateGrouping>(rate_grouping_names, std::identity{},
                                                   NameSpelling::LowerCase));

struct RateQuery {
  FilterArgs filters{};
  std::optional<std::string> item{};
  RateGrouping by = RateGrouping::Stockpile;
  std::chrono::hours window{24};
  // The window ends at the last reading at or before this time; absent: at the last reading.
  std::optional<std::chrono::sys_seconds> until{};
};

// Use and supply of one item line (a code, loose or crated) of a group over the window.
struct ItemRate {
  // The stockpile key or the hex (absent for stockpiles without one); absent overall.
  std::optional<std::string> group{};
  std::string code{};
  bool crated = false;
  // Held at the window's last reading that saw each stockpile.
  std::int64_t held = 0;
  // The sums of the decreases and of the increases between successive readings.
  std::int64_t used = 0;
  std::int64_t supplied = 0;
  // Per day of the window's span; absent when the span is empty.
  std::optional<double> used_per_day{};
  std::optional<double> supplied_per_day{};
  // `held` at the daily use; absent when nothing was used.
  std::optional<double> days_left{};

  friend bool operator==(const ItemRate&, const ItemRate&) = default;
};

struct RateReport {
  // The span that the rates are over: from the window's start, or from the first reading after
  // it when the history starts later, to the window's last reading. Absent without readings.
  std::optional<std::chrono::sys_seconds> from{};
  std::optional<std::chrono::sys_seconds> to{};
  // Rows sorted by group (absent first), code, and loose before crated.
  std::vector<ItemRate> rates{};
};

// A history of stockpile readings in one SQLite file (schema in docs/history.md). Several
// processes may record into and read one file at once.
class History {
 public:
  enum class Access { Record, Read };

  // Opens the history in `path`. For Record, a missing or empty file becomes a new history and
  // an older schema is migrated; Read needs an existing history. A file that is not this
  // tool's database, or of a newer schema, is refused unchanged.
  static std::expected<History, HistoryError> open(const std::filesystem::path& path,
                                                   Access access);

  // Stores one reading at `read_at` in one transaction: every stockpile is marked as seen, and
  // its contents are stored when they differ from those it had at its last reading. A key
  // that comes twice in one reading counts once, with its last records.
  std::expected<RecordSummary, HistoryError> record(std::chrono::sys_seconds read_at,
                                                    std::span<const SaveRecords> saves);

  // The readings in time order, each with the selected stockpiles it saw, in key order.
  std::expected<std::vector<Reading>, HistoryError> readings(const ReadingQuery& query);

  std::expected<RateReport, HistoryError> rates(const RateQuery& query);

  // The rates per stockpile over the window up to the last reading, of the stockpiles among
  // `records` only: what a front end that has just read a save shows beside its stockpiles and
  // targets (daily use and days left per stockpile key and item line).
  std::expected<RateReport, HistoryError> rates_of(std::span<const Stockpile> records,
                                                   std::chrono::hours window);

 private:
  History(sqlite::Connection connection, std::string display_path);
  HistoryError error(const std::exception& failure) const;

  sqlite::Connection connection_;
  std::string display_path_;
};

}  // namespace stockrill
