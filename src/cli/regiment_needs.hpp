#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include <CLI/CLI.hpp>

#include "cli/cli_error.hpp"
#include "cli/stockpile_selection.hpp"
#include "format/timestamp.hpp"
#include "stockpiles/needs.hpp"

// The regiment's targets measured against the selected stockpiles, as `needs` and `report`
// take them.
namespace stockrill {

// The history that gives the targets their daily use and days left.
struct NeedsHistoryArgs {
  // Absent: no use is measured.
  std::optional<std::filesystem::path> history{};
  std::chrono::hours window{24};
};

// --history DB and --window HOURS, which needs it; gives --history.
CLI::Option* add_needs_history_options(CLI::App& command, NeedsHistoryArgs& args);

// --targets FILE.
CLI::Option* add_targets_option(CLI::App& command, std::optional<std::filesystem::path>& targets);

// Reads the targets with the selection's catalogue and measures them against its stockpiles, with
// their use over the window when a history is given; a targets file that cannot be read is
// "Targets FILE: REASON", a history that cannot be opened or read is its error.
std::expected<Needs, CliError> measure_needs(const StockpileSelection& selection,
                                             const std::filesystem::path& targets, Timestamp now,
                                             double stale_after_hours,
                                             const NeedsHistoryArgs& history);

}  // namespace stockrill
