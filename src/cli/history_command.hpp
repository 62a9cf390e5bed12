#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include <CLI/CLI.hpp>

#include "cli/cli_error.hpp"
#include "format/table_writer.hpp"
#include "history/history.hpp"

namespace stockrill {

struct HistoryArgs {
  std::filesystem::path history;
  // The selection: the filters, declared with the other commands' filter options.
  ReadingQuery readings;
  bool rates = false;
  RateGrouping by = RateGrouping::Stockpile;
  std::chrono::hours window{24};
  bool compact = false;
  // Absent: JSON.
  std::optional<TableFormat> table;
};

// Declares the options of `stockrill history` on its command, but for the filters.
void add_history_options(CLI::App& command, HistoryArgs& args);

// Prints the selected readings of the history or, with --rates, the use and supply per day over
// the window, as one JSON document and a newline or as a table on standard output.
std::expected<void, CliError> run_history(const HistoryArgs& args);

}  // namespace stockrill
