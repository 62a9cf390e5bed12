#include "cli/report_command.hpp"

#include <string>

#include "cli/stockpile_selection.hpp"

namespace stockrill {

std::expected<void, CliError> run_report(const ReportArgs& args) {
  const std::expected<StockpileSelection, CliError> selection = select_stockpiles(args.selection);
  if (!selection) return std::unexpected(selection.error());
  const std::expected<void, std::string> saved = save_report_page(
      args.page, selection->stockpiles, selection->catalog(), std::nullopt, args.page_options);
  if (!saved) return std::unexpected(CliError{saved.error()});
  return print_report(*selection, "");
}

}  // namespace stockrill
