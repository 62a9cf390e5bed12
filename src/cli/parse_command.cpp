#include "cli/parse_command.hpp"

#include <string>

#include "cli/stockpile_selection.hpp"
#include "stockpiles/stockpile_json.hpp"
#include "stockpiles/table_output.hpp"

namespace stockrill {

std::expected<void, CliError> run_parse(const ParseArgs& args) {
  const std::expected<StockpileSelection, CliError> selection = select_stockpiles(args);
  if (!selection) return std::unexpected(selection.error());
  std::string text;
  if (args.table) {
    text = write_stockpile_table(selection->stockpiles, *args.table, selection->catalog());
  } else {
    text = write_stockpiles(selection->stockpiles,
                            args.compact ? JsonStyle::Compact : JsonStyle::Pretty,
                            selection->catalog());
    text += '\n';
  }
  return print_report(*selection, text);
}

}  // namespace stockrill
