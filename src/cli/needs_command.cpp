/*
 * Implements `stockrill needs`: it selects the stockpiles of the given saves through the shared
 * filters, measures the targets against them as of the --now time, and prints the result as JSON
 * or a table. The output and any selection warnings are written before the short check. So a run
 * with --fail-on-short still prints its full answer, then ends with status 3 through a CliError
 * whose message is empty.
 */
#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "cli/command.hpp"
#include "cli/command_options.hpp"
#include "cli/input_output.hpp"
#include "cli/regiment_needs.hpp"
#include "cli/stockpile_selection.hpp"
#include "format/text_sink.hpp"
#include "stockpiles/needs.hpp"
#include "stockpiles/needs_json.hpp"
#include "stockpiles/table_output.hpp"

namespace stockrill {
namespace {

// The status of `needs --fail-on-short` when a target is short.
constexpr int short_status = 3;

// declare_needs marks the targets option required, so by the time run_needs runs it holds a value,
// which run_needs dereferences without a check.
struct NeedsArgs {
  SelectionArgs selection;
  OutputForm output;
  // Required.
  std::optional<std::filesystem::path> targets;
  // The clock is read when the record is built; --now replaces that value.
  Timestamp now = clock_now();
  double stale_after_hours = default_stale_after_hours;
  bool fail_on_short = false;
  NeedsHistoryArgs history;
};

void declare_needs(CLI::App& command, NeedsArgs& args) {
  add_targets_option(command, args.targets)->required();
  add_saves_option(command, args.selection.input);
  add_compact_option(command, args.output.style);
  add_format_option(command, args.output);
  add_catalog_option(command, args.selection);
  add_now_option(command, args.now);
  add_stale_after_option(command, args.stale_after_hours);
  add_needs_history_options(command, args.history);
  add_flag(command, "--fail-on-short", args.fail_on_short,
           "End with status 3 when any target is short");
  add_filter_options(command, args.selection.filters);
}

// Measures the targets against the stockpiles of the saves that pass the filters and prints the
// answer as one JSON document and a newline, or as a table, on standard output.
std::expected<void, CliError> run_needs(const NeedsArgs& args) {
  // A failed selection returns before the targets are measured, so nothing is printed.
  const std::expected<StockpileSelection, CliError> selection = select_stockpiles(args.selection);
  if (!selection) return std::unexpected(selection.error());
  const std::expected<Needs, CliError> measured =
      measure_needs(*selection, *args.targets, args.now, args.stale_after_hours, args.history);
  if (!measured) return std::unexpected(measured.error());
  const Needs& needs = *measured;
  const auto write = [&](TextSink& out) {
    if (args.output.table) {
      write_needs_table(out, needs, *args.output.table, selection->catalog());
    } else {
      write_needs(out, needs, args.output.style, selection->catalog());
      out.write("\n");
    }
  };
  if (std::expected<void, CliError> written = write_output_and_warnings(*selection, write);
      !written) {
    return written;
  }
  // This check comes after the output, so the answer is printed even when the status is 3; the
  // CliError carries only that status.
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
