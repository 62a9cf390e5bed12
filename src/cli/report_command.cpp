#include "cli/report_command.hpp"

#include <string>

#include "cli/stockpile_selection.hpp"
#include "format/path_text.hpp"
#include "format/replace_file.hpp"
#include "report/report_page.hpp"

namespace stockrill {

std::expected<void, CliError> run_report(const ReportArgs& args) {
  const std::expected<StockpileSelection, CliError> selection = select_stockpiles(args.selection);
  if (!selection) return std::unexpected(selection.error());
  const std::string page =
      write_report_page(selection->stockpiles, selection->catalog(), std::nullopt);
  if (auto written = replace_file(args.page, page); !written) {
    return std::unexpected(
        CliError{"Cannot write " + path_display_text(args.page) + ": " + written.error()});
  }
  return print_report(*selection, "");
}

}  // namespace stockrill
