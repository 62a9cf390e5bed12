#include <chrono>
#include <expected>
#include <filesystem>
#include <string>

#include "cli/command.hpp"
#include "cli/command_options.hpp"
#include "cli/input_output.hpp"
#include "cli/stockpile_selection.hpp"
#include "format/path_text.hpp"
#include "stockpiles/needs.hpp"
#include "stockpiles/needs_json.hpp"
#include "stockpiles/table_output.hpp"
#include "stockpiles/targets.hpp"

namespace stockrill {
namespace {

// The status of `needs --fail-on-short` when a target is short.
constexpr int short_status = 3;

struct NeedsArgs {
  SelectionArgs selection;
  OutputForm output;
  std::filesystem::path targets;
  Timestamp now = clock_now();
  double stale_after_hours = default_stale_after_hours;
  bool fail_on_short = false;
};

void declare_needs(CLI::App& command, NeedsArgs& args) {
  add_path_option(command, "--targets", "TARGETS", args.targets,
                  "The regiment's targets (JSON): per item a minimum and maximum, and a scope")
      ->required();
  add_saves_option(command, args.selection.input);
  add_compact_option(command, args.output.style);
  add_format_option(command, args.output);
  add_catalog_option(command, args.selection);
  add_now_option(command, args.now);
  add_stale_after_option(command, args.stale_after_hours);
  add_flag(command, "--fail-on-short", args.fail_on_short,
           "End with status 3 when any target is short");
  add_filter_options(command, args.selection.filters);
}

// Measures the targets against the stockpiles of the saves that pass the filters and prints the
// answer as one JSON document and a newline, or as a table, on standard output.
std::expected<void, CliError> run_needs(const NeedsArgs& args) {
  const std::expected<StockpileSelection, CliError> selection = select_stockpiles(args.selection);
  if (!selection) return std::unexpected(selection.error());
  const std::expected<Targets, std::string> targets =
      load_targets(args.targets, selection->catalog());
  if (!targets) {
    return std::unexpected(
        CliError{"Targets " + path_display_text(args.targets) + ": " + targets.error()});
  }
  const Needs needs =
      compute_needs(selection->stockpiles, *targets, selection->catalog(),
                    args.now, *stale_after_from_hours(args.stale_after_hours));
  std::string text;
  if (args.output.table) {
    text = write_needs_table(needs, *args.output.table, selection->catalog());
  } else {
    text = write_needs(needs, args.output.style, selection->catalog());
    text += '\n';
  }
  if (std::expected<void, CliError> written = write_output_and_warnings(*selection, text);
      !written) {
    return written;
  }
  if (args.fail_on_short && any_short(needs)) {
    return std::unexpected(CliError{.message = "", .status = short_status});
  }
  return {};
}

}  // namespace

extern const Command needs_command{
    "needs",
    "Measure the stockpiles against the regiment's targets and output what is short or in "
    "surplus as JSON (reads from stdin if no file given)",
    declare_command<NeedsArgs, declare_needs, run_needs>};

}  // namespace stockrill
