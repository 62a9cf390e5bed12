#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/command.hpp"
#include "cli/command_options.hpp"
#include "cli/regiment_needs.hpp"
#include "cli/stockpile_selection.hpp"
#include "report/report_page.hpp"

namespace stockrill {
namespace {

struct ReportArgs {
  SelectionArgs selection;
  std::filesystem::path page;
  // Absent: the page shows no needs.
  std::optional<std::filesystem::path> targets;
  NeedsHistoryArgs history;
  // --now and --stale-after; `now` is the clock's when the command line is read.
  ReportPageOptions page_options;
};

void declare_report(CLI::App& command, ReportArgs& args) {
  add_saves_option(command, args.selection.input);
  add_path_option(command, "-o,--output", "PAGE", args.page, "The HTML page to write")->required();
  add_with_items_option(command, args.selection);
  add_catalog_option(command, args.selection);
  CLI::Option* targets = add_targets_option(command, args.targets);
  add_needs_history_options(command, args.history)->needs(targets);
  add_filter_options(command, args.selection.filters);
  add_now_option(command, args.page_options.now);
  add_stale_after_option(command, args.page_options.stale_after_hours);
}

// Writes the stockpiles of the save that pass the filters as one HTML page to `page`, replacing
// the file at once when it is complete. Nothing is printed on standard output.
std::expected<void, CliError> run_report(const ReportArgs& args) {
  const std::expected<StockpileSelection, CliError> selection = select_stockpiles(args.selection);
  if (!selection) return std::unexpected(selection.error());
  ReportPageOptions page_options = args.page_options;
  std::vector<std::filesystem::path> inputs = input_files(args.selection);
  if (args.targets) {
    std::expected<Needs, CliError> needs = measure_needs(
        *selection, *args.targets, page_options.now, page_options.stale_after_hours, args.history);
    if (!needs) return std::unexpected(needs.error());
    page_options.needs = std::move(*needs);
    inputs.push_back(*args.targets);
    if (args.history.history) inputs.push_back(*args.history.history);
  }
  const std::expected<void, std::string> saved = save_report_page(
      args.page, inputs, selection->stockpiles, selection->catalog(), std::nullopt, page_options);
  if (!saved) return std::unexpected(CliError{saved.error()});
  write_selection_warnings(*selection);
  return {};
}

}  // namespace

extern const Command report_command{
    "report",
    "Write the stockpiles as one HTML page with maps, tables and a search (reads from stdin if no "
    "file given)",
    declare_command<ReportArgs, declare_report, run_report>};

}  // namespace stockrill
