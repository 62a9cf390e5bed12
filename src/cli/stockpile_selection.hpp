#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <vector>

#include "cli/cli_error.hpp"
#include "cli/input_output.hpp"
#include "format/text_sink.hpp"
#include "stockpiles/catalog.hpp"
#include "stockpiles/filters.hpp"
#include "stockpiles/parse.hpp"
#include "stockpiles/stockpile.hpp"
#include "stockpiles/totals.hpp"

// The steps that the commands reading a save share around building their output.
namespace stockrill {

// Reads the save of the selected file, or of standard input when there is none. At a terminal,
// says that it reads standard input; a failed read is reported with a note when the input is no
// save at all. Fills `findings`.
std::expected<Save, CliError> read_input_save(const InputSelection& selection,
                                              SaveFindings& findings);

// What selects the stockpiles of parse, totals and report: the save, the filters and the
// catalogue that names the items.
struct SelectionArgs {
  InputSelection input{};
  FilterArgs filters{};
  bool with_items = false;
  // Absent: items are written with their codes only.
  std::optional<std::filesystem::path> catalog{};
};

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

// The totals of the selected stockpiles, with the catalogue and findings of their selection, whose
// stockpiles are not kept.
struct TotalsSelection {
  StockpileSelection selection;
  Totals totals;
};

// The files that the selection reads: each save (those found in a directory given), or standard
// input, and the catalogue; what a command's output must never replace.
std::vector<std::filesystem::path> input_files(const SelectionArgs& args);

// Loads the catalogue of --catalog, when given; the error names the file.
std::expected<std::optional<Catalog>, CliError> load_selected_catalog(const SelectionArgs& args);

// Loads the catalogue first, so that a bad one is reported before any input is read, then reads
// the save from the file, or from standard input when there is none, and applies the filters.
std::expected<StockpileSelection, CliError> select_stockpiles(const SelectionArgs& args);

// Selects the stockpiles as select_stockpiles does and totals them. One save is tallied as it is
// read, map item by map item, so that its stockpiles are never all held; several saves are merged
// first.
std::expected<TotalsSelection, CliError> select_totals(const SelectionArgs& args,
                                                       std::optional<TotalsGrouping> by);

// Writes the document that `write` writes to standard output as it is produced; then the
// warnings about the selection.
std::expected<void, CliError> write_output_and_warnings(const StockpileSelection& selection,
                                                        const TextWrite& write);

std::expected<void, CliError> write_output_and_warnings(const TotalsSelection& selected,
                                                        const TextWrite& write);

// When a catalogue lacks item codes of the selected stockpiles, one warning line that counts and
// names them on standard error, and when the save holds no list of pinned map items, a warning
// that it may be the wrong save.
void write_selection_warnings(const StockpileSelection& selection);

}  // namespace stockrill
