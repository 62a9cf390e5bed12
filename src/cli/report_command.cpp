#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli/command.hpp"
#include "cli/command_options.hpp"
#include "cli/stockpile_selection.hpp"
#include "report/report_page.hpp"

namespace stockrill {
namespace {

struct ReportArgs {
  SelectionArgs selection;
  std::filesystem::path page;
  // --now and --stale-after; `now` is the clock's when the command line is read.
  ReportPageOptions page_options;
};

void declare_report(CLI::App& command, ReportArgs& args) {
  add_saves_option(command, args.selection.input);
  add_path_option(command, "-o,--output", "PAGE", args.page, "The HTML page to write")->required();
  add_with_items_option(command, args.selection);
  add_catalog_option(command, args.selection);
  add_filter_options(command, args.selection.filters);
  add_now_option(command, args.page_options.now);
  add_stale_after_option(command, args.page_options.stale_after_hours);
}

// Writes the stockpiles of the save that pass the filters as one HTML page to `page`, replacing
// the file at once when it is complete. Nothing is printed on standard output.
std::expected<void, CliError> run_report(const ReportArgs& args) {
  const std::expected<StockpileSelection, CliError> selection = select_stockpiles(args.selection);
  if (!selection) return std::unexpected(selection.error());
  const std::expected<void, std::string> saved =
      save_report_page(args.page, input_files(args.selection), selection->stockpiles,
                       selection->catalog(), std::nullopt, args.page_options);
  if (!saved) return std::unexpected(CliError{saved.error()});
  return write_output_and_warnings(*selection, "");
}

}  // namespace

extern const Command report_command{
    "report",
    "Write the stockpiles as one HTML page with maps, tables and a search (reads from stdin if no "
    "file given)",
    declare_command<ReportArgs, declare_report, run_report>};

}  // namespace stockrill
