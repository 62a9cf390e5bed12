#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "cli/cli_error.hpp"
#include "cli/parse_command.hpp"
#include "stockpiles/catalog.hpp"
#include "stockpiles/parse.hpp"
#include "stockpiles/stockpile.hpp"

// The steps that the commands reading a save share around building their output.
namespace stockrill {

// A person at a terminal who gave no file would otherwise wait on a silent command: when
// standard input and standard error are terminals, says that a save is read from standard input.
void note_reading_standard_input();

// A failed read as the commands report it, with a note when the input is no save at all.
CliError read_failure(const StockpileError& error, const SaveFindings& findings);

struct StockpileSelection {
  // The stockpiles that passed the filters, in extraction order.
  std::vector<Stockpile> stockpiles{};
  std::optional<Catalog> loaded_catalog{};
  std::optional<std::filesystem::path> catalog_path{};
  // False for a save without either list of pinned map items, probably not the one wanted.
  bool holds_map_item_lists = true;

  // Null without --catalog.
  const Catalog* catalog() const { return loaded_catalog ? &*loaded_catalog : nullptr; }
};

// Loads the catalogue first, so that a bad one is reported before any input is read, then reads
// the save from the file, or from standard input when there is none, and applies the filters.
std::expected<StockpileSelection, CliError> select_stockpiles(const ParseArgs& args);

// Writes the finished output to standard output; then, when a catalogue lacks item codes of the
// selected stockpiles, one warning line that counts and names them on standard error, and when
// the save holds no list of pinned map items, a warning that it may be the wrong save.
std::expected<void, CliError> print_report(const StockpileSelection& selection,
                                           std::string_view output);

}  // namespace stockrill
