/*
 * Declares the `--targets`, `--history` and `--window` options and turns a targets file, plus an
 * optional history, into the needs of a selection's stockpiles. `measure_needs` loads the targets
 * with the selection's catalogue and computes the needs at `now`. Only when a history path was
 * given does it open that history read-only and add each target's use over the window. Each
 * failure comes back as a CliError, and a targets failure is prefixed with the file's display
 * path.
 */
#include "cli/regiment_needs.hpp"

#include "cli/command_options.hpp"
#include "format/path_text.hpp"
#include "history/history.hpp"
#include "history/need_use.hpp"
#include "stockpiles/targets.hpp"

namespace stockrill {

CLI::Option* add_targets_option(CLI::App& command, std::optional<std::filesystem::path>& targets) {
  return add_path_option(
      command, "--targets", "TARGETS", targets,
      "The regiment's targets (JSON): per item a minimum and maximum, and a scope");
}

CLI::Option* add_needs_history_options(CLI::App& command, NeedsHistoryArgs& args) {
  CLI::Option* history =
      add_path_option(command, "--history", "DB", args.history,
                      "A history of `record`: each target's daily use and days left");
  // Because of `needs(history)`, the parser rejects `--window` given without `--history`.
  add_window_option(command, args.window,
                    "With --history: the hours up to the last reading that the use is over")
      ->needs(history);
  // The history option is returned so that a command can make it depend on other options, as
  // `report` makes it need `--targets`.
  return history;
}

std::expected<Needs, CliError> measure_needs(const StockpileSelection& selection,
                                             const std::filesystem::path& targets, Timestamp now,
                                             double stale_after_hours,
                                             const NeedsHistoryArgs& history) {
  // The targets are read against the selection's catalogue, which may be null when no `--catalog`
  // was given.
  const std::expected<Targets, std::string> loaded = load_targets(targets, selection.catalog());
  if (!loaded) {
    return std::unexpected(
        CliError{"Targets " + path_display_text(targets) + ": " + loaded.error()});
  }
  Needs needs = compute_needs(selection.stockpiles, *loaded, selection.catalog(), now,
                              *stale_after_from_hours(stale_after_hours));
  // With no history, the needs are returned without any daily use or days left.
  if (!history.history) return needs;
  std::expected<History, HistoryError> opened =
      History::open(*history.history, History::Access::Read);
  if (!opened) return std::unexpected(CliError{opened.error().message});
  // The use is measured over the stockpiles already selected, so the filters that chose them also
  // bound the use.
  const std::expected<void, HistoryError> used =
      add_need_use(needs, *opened, selection.stockpiles, selection.catalog(), history.window);
  if (!used) return std::unexpected(CliError{used.error().message});
  return needs;
}

}  // namespace stockrill
