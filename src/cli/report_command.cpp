#include "cli/report_command.hpp"

#include <filesystem>
#include <string>
#include <vector>

#include "cli/stockpile_selection.hpp"
#include "report/report_page.hpp"

namespace stockrill {

std::expected<void, CliError> run_report(const ReportArgs& args) {
  const std::expected<StockpileSelection, CliError> selection = select_stockpiles(args.selection);
  if (!selection) return std::unexpected(selection.error());
  std::vector<std::filesystem::path> inputs;
  for (const auto& input : {args.selection.file, args.selection.catalog}) {
    if (input) inputs.push_back(*input);
  }
  const std::expected<void, std::string> saved = save_report_page(
      args.page, inputs, selection->stockpiles, selection->catalog(), std::nullopt);
  if (!saved) return std::unexpected(CliError{saved.error()});
  return print_report(*selection, "");
}

}  // namespace stockrill
