#include "cli/stockpile_selection.hpp"

#include <cstdint>
#include <string>
#include <utility>

#include "cli/player_notes.hpp"
#include "cli/standard_streams.hpp"
#include "format/path_text.hpp"
#include "stockpiles/parse.hpp"

namespace stockrill {
namespace {

std::expected<std::vector<Stockpile>, CliError> read_stockpiles(
    const std::optional<std::filesystem::path>& file, SaveFindings& findings) {
  std::expected<std::vector<Stockpile>, StockpileError> stockpiles;
  if (file) {
    stockpiles = parse_file(*file, &findings);
  } else {
    note_reading_standard_input();
    const std::expected<std::vector<std::uint8_t>, CliError> input = read_standard_input();
    if (!input) return std::unexpected(input.error());
    stockpiles = parse_bytes(*input, &findings);
  }
  if (!stockpiles) return std::unexpected(read_failure(stockpiles.error(), findings));
  return std::move(*stockpiles);
}

void warn_about_unknown_codes(const StockpileSelection& selection) {
  const std::vector<std::string> unknown =
      unknown_codes(*selection.catalog(), selection.stockpiles);
  if (unknown.empty()) return;
  std::string line = "Warning: " + std::to_string(unknown.size()) +
                     (unknown.size() == 1 ? " item code is" : " item codes are") +
                     " not in the catalog " + path_display_text(*selection.catalog_path) +
                     " and kept without a name: ";
  for (std::size_t i = 0; i < unknown.size(); ++i) line += (i == 0 ? "" : ", ") + unknown[i];
  write_standard_error(line + "\n");
}

}  // namespace

void note_reading_standard_input() {
  if (standard_input_is_terminal() && standard_error_is_terminal()) {
    write_standard_error(player_notes::reading_standard_input);
  }
}

CliError read_failure(const StockpileError& error, const SaveFindings& findings) {
  return CliError{error.to_string(),
                  std::string(findings.lacks_save_magic ? player_notes::not_a_save_file : "")};
}

std::expected<StockpileSelection, CliError> select_stockpiles(const ParseArgs& args) {
  StockpileSelection selection{.catalog_path = args.catalog};
  if (args.catalog) {
    std::expected<Catalog, std::string> catalog = load_catalog(*args.catalog);
    if (!catalog) {
      return std::unexpected(
          CliError{"Catalog " + path_display_text(*args.catalog) + ": " + catalog.error()});
    }
    selection.loaded_catalog = std::move(*catalog);
  }
  SaveFindings findings;
  std::expected<std::vector<Stockpile>, CliError> stockpiles = read_stockpiles(args.file, findings);
  if (!stockpiles) return std::unexpected(std::move(stockpiles.error()));
  selection.holds_map_item_lists = findings.holds_map_item_lists;
  selection.stockpiles = apply_filters(std::move(*stockpiles), args.filters, args.with_items);
  return selection;
}

std::expected<void, CliError> print_report(const StockpileSelection& selection,
                                           std::string_view output) {
  std::expected<void, CliError> written = write_standard_output(output);
  if (!written) return written;
  if (selection.catalog() != nullptr) warn_about_unknown_codes(selection);
  if (!selection.holds_map_item_lists) write_standard_error(player_notes::no_pinned_map_items);
  return written;
}

}  // namespace stockrill
