#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "stockpiles/catalog.hpp"
#include "stockpiles/stockpile.hpp"

namespace stockrill {

// One self-contained HTML page that shows the stockpiles: a summary, a map of each hex with its
// stockpiles, each stockpile's items, a search across all items and sortable tables. Its style
// sheet and script are inside it, and its data is the compact JSON document of `parse`, with the
// catalogue's members when `catalog` is given. With `reload_seconds` the page reloads itself that
// often in a browser, for a file that is being rewritten.
std::string write_report_page(const std::vector<Stockpile>& stockpiles, const Catalog* catalog,
                              std::optional<int> reload_seconds);

// Replaces the file at `path` with that page whole (see replace_file), or says why it could not:
// "Cannot write PATH: REASON". `inputs` are the files the page is made from (the save, the
// catalogue), which the page never replaces.
std::expected<void, std::string> save_report_page(const std::filesystem::path& path,
                                                  std::span<const std::filesystem::path> inputs,
                                                  const std::vector<Stockpile>& stockpiles,
                                                  const Catalog* catalog,
                                                  std::optional<int> reload_seconds);

}  // namespace stockrill
