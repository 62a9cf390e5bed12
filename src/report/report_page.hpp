#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "format/text_sink.hpp"
#include "format/timestamp.hpp"
#include "stockpiles/catalog.hpp"
#include "stockpiles/needs.hpp"
#include "stockpiles/stockpile.hpp"

namespace stockrill {

struct ReportPageOptions {
  // The moment the page's ages count from; an open page adds the time that passes in it.
  Timestamp now = clock_now();
  // Updates at least this old are marked stale, those at least half of it aging.
  double stale_after_hours = default_stale_after_hours;
  // The regiment's targets measured against the stockpiles, shown above the map; absent without
  // targets.
  std::optional<Needs> needs{};
};

// One self-contained HTML page that shows the stockpiles: a world map with a pin for each
// stockpile, a summary, each hex's stockpiles, each stockpile's items, a search across all items
// and sortable tables. Its style sheet, script and map layout are inside it, and its data is the
// compact JSON document of `parse`, with the catalogue's members when `catalog` is given, beside
// the options. With `reload_seconds` the page reloads itself that often in a browser, for a file
// that is being rewritten.
void write_report_page(TextSink& out, const std::vector<Stockpile>& stockpiles,
                       const Catalog* catalog, std::optional<int> reload_seconds,
                       const ReportPageOptions& options = {});
// The same as one string.
std::string write_report_page(const std::vector<Stockpile>& stockpiles, const Catalog* catalog,
                              std::optional<int> reload_seconds,
                              const ReportPageOptions& options = {});

// Replaces the file at `path` with that page, written as it is produced (see replace_file), or says
// why it could not: "Cannot write PATH: REASON". `inputs` are the files the page is made from (the
// save, the catalogue), which the page never replaces.
std::expected<void, std::string> save_report_page(const std::filesystem::path& path,
                                                  std::span<const std::filesystem::path> inputs,
                                                  const std::vector<Stockpile>& stockpiles,
                                                  const Catalog* catalog,
                                                  std::optional<int> reload_seconds,
                                                  const ReportPageOptions& options = {});

}  // namespace stockrill
