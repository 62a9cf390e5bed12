/*
 * Turns a list of paths into one set of stockpile records. `read_saves` drives the flow:
 * `expand_save_paths` replaces each directory with its `.sav` files, `read_save_reading` parses
 * each save into a reading, and `merge_readings` joins the readings when the paths were several.
 * For each stockpile key, the merge keeps the records of the reading with the newest time stamp. A
 * directory without saves or a save that cannot be read adds a warning and the rest still go on.
 */
#include "stockpiles/save_set.hpp"

#include <algorithm>
#include <optional>
#include <system_error>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "format/path_text.hpp"
#include "stockpiles/filters.hpp"

namespace stockrill {
namespace {

namespace fs = std::filesystem;

// The saves directly inside `directory`, in name order, or why there are none.
std::expected<std::vector<fs::path>, std::string> saves_in(const fs::path& directory) {
  // The `error_code` overloads report a directory that cannot be opened as a message instead of
  // throwing.
  std::error_code error;
  fs::directory_iterator entries(directory, error);
  if (error) return std::unexpected("cannot list the directory: " + error.message());
  std::vector<fs::path> saves;
  // On a failed step `increment` sets `error` and the iterator becomes the end iterator, so the
  // loop stops and the check after it reports the failure.
  for (; entries != fs::directory_iterator(); entries.increment(error)) {
    // A separate code per entry means a failed type query only leaves that entry out, since
    // `is_regular_file` then gives false, and does not abort the listing.
    std::error_code type_error;
    if (names_a_save(entries->path().filename()) && entries->is_regular_file(type_error)) {
      saves.push_back(entries->path());
    }
  }
  if (error) return std::unexpected("cannot list the directory: " + error.message());
  if (saves.empty()) return std::unexpected("no .sav file in this directory");
  // Every entry comes from the same directory, so ordering by file name alone orders the full
  // paths.
  std::ranges::sort(saves, {}, [](const fs::path& path) { return path.filename(); });
  return saves;
}

// Time stamps in the order of the merge: absent first.
bool older(const std::optional<Timestamp>& a, const std::optional<Timestamp>& b) {
  // Absent sorts before any present stamp, and two absent stamps are equal, so neither is older.
  // Present stamps compare seconds first, then nanoseconds: {5, 900} is older than {6, 0}.
  if (!b) return false;
  if (!a) return true;
  return std::tie(a->seconds, a->nanoseconds) < std::tie(b->seconds, b->nanoseconds);
}

// The records of one key in one reading, and the newest time stamp among them.
struct KeyRecords {
  // Index of the reading in the span given to `merge_readings`; `records` holds indices into that
  // reading's `stockpiles`.
  std::size_t reading = 0;
  std::vector<std::size_t> records{};
  std::optional<Timestamp> newest{};
};

using KeyIndex = std::unordered_map<StockpileKey, std::size_t, StockpileKey::Hash>;

// The records of each key of one reading, keys in the order of first appearance.
std::vector<KeyRecords> group_by_key(const SaveReading& reading, std::size_t reading_index) {
  std::vector<KeyRecords> groups;
  KeyIndex index;
  for (std::size_t i = 0; i < reading.stockpiles.size(); ++i) {
    const Stockpile& stockpile = reading.stockpiles[i];
    // `groups.size()` is the position the new group is about to take, so the index stays valid
    // when `added` is true.
    const auto [found, added] = index.try_emplace(StockpileKey(stockpile), groups.size());
    if (added) groups.push_back(KeyRecords{.reading = reading_index});
    KeyRecords& group = groups[found->second];
    group.records.push_back(i);
    // The first record sets `newest` even when it has no stamp; a later record replaces it only
    // when strictly newer.
    if (group.records.size() == 1 || older(group.newest, stockpile.map_item->timestamp)) {
      group.newest = stockpile.map_item->timestamp;
    }
  }
  return groups;
}

}  // namespace

bool names_a_save(const fs::path& name) {
  const std::string text = path_display_text(name);
  constexpr std::string_view extension = ".sav";
  // The test uses the display text, so "a.SAV" and even a bare ".sav" count.
  return text.size() >= extension.size() &&
         equal_ignoring_ascii_case(std::string_view(text).substr(text.size() - extension.size()),
                                   extension);
}

SavePaths expand_save_paths(std::span<const fs::path> paths) {
  SavePaths expanded;
  expanded.several = paths.size() > 1;
  for (const fs::path& path : paths) {
    std::error_code error;
    // A path that is not a directory, including one whose check fails, is kept as a file, and
    // reading it later turns any failure into a warning.
    if (!fs::is_directory(path, error)) {
      expanded.saves.push_back(path);
      continue;
    }
    // A single directory still counts as several, so its records carry sources.
    expanded.several = true;
    std::expected<std::vector<fs::path>, std::string> inside = saves_in(path);
    if (!inside) {
      expanded.warnings.push_back(SaveWarning{path_display_text(path), std::move(inside.error())});
      continue;
    }
    for (fs::path& save : *inside) expanded.saves.push_back(std::move(save));
  }
  return expanded;
}

std::expected<SaveReading, StockpileError> read_save_reading(const fs::path& path,
                                                             SaveFindings* findings,
                                                             FileKinds kinds) {
  std::expected<std::vector<Stockpile>, StockpileError> stockpiles =
      parse_file(path, findings, kinds);
  if (!stockpiles) return std::unexpected(std::move(stockpiles.error()));
  // One shared source string serves every record of this reading.
  return SaveReading{std::make_shared<const std::string>(path_display_text(path)),
                     std::move(*stockpiles)};
}

std::vector<Stockpile> merge_readings(std::span<const SaveReading> readings, bool mark_sources) {
  std::vector<KeyRecords> winners;
  KeyIndex index;
  for (std::size_t r = 0; r < readings.size(); ++r) {
    for (KeyRecords& group : group_by_key(readings[r], r)) {
      // All records of a group share one key, so the first one stands for them.
      const Stockpile& first = readings[r].stockpiles[group.records.front()];
      const auto [found, added] = index.try_emplace(StockpileKey(first), winners.size());
      if (added) {
        winners.push_back(std::move(group));
      } else if (!older(group.newest, winners[found->second].newest)) {
        winners[found->second] = std::move(group);
      }
    }
  }
  std::vector<Stockpile> merged;
  for (const KeyRecords& winner : winners) {
    const SaveReading& reading = readings[winner.reading];
    for (const std::size_t i : winner.records) {
      merged.push_back(reading.stockpiles[i]);
      if (mark_sources) merged.back().source = reading.source;
    }
  }
  return merged;
}

SaveSet read_saves(std::span<const fs::path> paths) {
  SavePaths expanded = expand_save_paths(paths);
  // Directory warnings come first, then those of unreadable saves.
  SaveSet set{.warnings = std::move(expanded.warnings), .several = expanded.several};
  std::vector<SaveReading> readings;
  for (const fs::path& save : expanded.saves) {
    SaveFindings findings;
    std::expected<SaveReading, StockpileError> reading = read_save_reading(save, &findings);
    if (!reading) {
      set.warnings.push_back(SaveWarning{path_display_text(save), reading.error().to_string()});
      continue;
    }
    set.holds_map_item_lists = set.holds_map_item_lists || findings.holds_map_item_lists;
    readings.push_back(std::move(*reading));
  }
  set.saves_read = readings.size();
  if (expanded.several) {
    set.stockpiles = merge_readings(readings, true);
  } else if (!readings.empty()) {
    // With one plain file the records pass through unmerged and without sources; if it failed,
    // `stockpiles` stays empty.
    set.stockpiles = std::move(readings.front().stockpiles);
  }
  return set;
}

}  // namespace stockrill
