#include "cli/stockpile_selection.hpp"

#include <cstdint>
#include <string>
#include <utility>

#include "cli/standard_streams.hpp"
#include "format/path_text.hpp"
#include "stockpiles/parse.hpp"

namespace stockrill {
namespace {

std::expected<std::vector<Stockpile>, CliError> read_stockpiles(
    const std::optional<std::filesystem::path>& file) {
  std::expected<std::vector<Stockpile>, StockpileError> stockpiles;
  if (file) {
    stockpiles = parse_file(*file);
  } else {
    const std::expected<std::vector<std::uint8_t>, CliError> input = read_standard_input();
    if (!input) return std::unexpected(input.error());
    stockpiles = parse_bytes(*input);
  }
  if (!stockpiles) return std::unexpected(CliError{stockpiles.error().to_string()});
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
  std::expected<std::vector<Stockpile>, CliError> stockpiles = read_stockpiles(args.file);
  if (!stockpiles) return std::unexpected(std::move(stockpiles.error()));
  selection.stockpiles = apply_filters(std::move(*stockpiles), args.filters, args.with_items);
  return selection;
}

std::expected<void, CliError> print_report(const StockpileSelection& selection,
                                           std::string_view output) {
  std::expected<void, CliError> written = write_standard_output(output);
  if (written && selection.catalog() != nullptr) warn_about_unknown_codes(selection);
  return written;
}

}  // namespace stockrill
