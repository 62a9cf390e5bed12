#pragma once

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

// --targets FILE.
CLI::Option* add_targets_option(CLI::App& command, std::optional<std::filesystem::path>& targets);

// Reads the targets with the selection's catalogue and measures them against its stockpiles; a
// targets file that cannot be read is "Targets FILE: REASON".
std::expected<Needs, CliError> measure_needs(const StockpileSelection& selection,
                                             const std::filesystem::path& targets, Timestamp now,
                                             double stale_after_hours);

}  // namespace stockrill
