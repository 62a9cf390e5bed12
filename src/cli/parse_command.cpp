#include "cli/parse_command.hpp"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "cli/standard_streams.hpp"
#include "stockpiles/parse.hpp"
#include "stockpiles/stockpile_json.hpp"

namespace stockrill {
namespace {

std::expected<std::vector<Stockpile>, CliError> read_stockpiles(const ParseArgs& args) {
  std::expected<std::vector<Stockpile>, StockpileError> stockpiles;
  if (args.file) {
    stockpiles = parse_file(*args.file);
  } else {
    const std::expected<std::vector<std::uint8_t>, CliError> input = read_standard_input();
    if (!input) return std::unexpected(input.error());
    stockpiles = parse_bytes(*input);
  }
  if (!stockpiles) return std::unexpected(CliError{stockpiles.error().to_string()});
  return std::move(*stockpiles);
}

}  // namespace

std::expected<void, CliError> run_parse(const ParseArgs& args) {
  std::expected<std::vector<Stockpile>, CliError> stockpiles = read_stockpiles(args);
  if (!stockpiles) return std::unexpected(std::move(stockpiles.error()));
  std::string text =
      write_stockpiles(apply_filters(std::move(*stockpiles), args.filters, args.with_items),
                       args.compact ? JsonStyle::Compact : JsonStyle::Pretty);
  text += '\n';
  return write_standard_output(text);
}

}  // namespace stockrill
