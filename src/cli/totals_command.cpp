#include "cli/totals_command.hpp"

#include <string>

#include "cli/stockpile_selection.hpp"
#include "stockpiles/table_output.hpp"
#include "stockpiles/totals_json.hpp"

namespace stockrill {

std::expected<void, CliError> run_totals(const TotalsArgs& args) {
  const ParseArgs& options = args.options;
  const std::expected<StockpileSelection, CliError> selection = select_stockpiles(options);
  if (!selection) return std::unexpected(selection.error());
  const Totals totals = compute_totals(selection->stockpiles, args.by);
  std::string text;
  if (options.table) {
    text = write_totals_table(totals, *options.table, selection->catalog());
  } else {
    text = write_totals(totals, options.compact ? JsonStyle::Compact : JsonStyle::Pretty,
                        selection->catalog());
    text += '\n';
  }
  return print_report(*selection, text);
}

}  // namespace stockrill
