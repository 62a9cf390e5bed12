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
  // A save on standard input may be a file as well (`report -o s.sav < s.sav`); where no
  // /dev/stdin names it (Windows), none is found there.
  std::vector<std::filesystem::path> inputs{args.selection.file.value_or("/dev/stdin")};
  if (args.selection.catalog) inputs.push_back(*args.selection.catalog);
  const std::expected<void, std::string> saved = save_report_page(
      args.page, inputs, selection->stockpiles, selection->catalog(), std::nullopt);
  if (!saved) return std::unexpected(CliError{saved.error()});
  return print_report(*selection, "");
}

}  // namespace stockrill
