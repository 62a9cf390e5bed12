#pragma once

#include <expected>
#include <filesystem>
#include <optional>

#include "cli/cli_error.hpp"
#include "format/table_writer.hpp"
#include "stockpiles/filters.hpp"

namespace stockrill {

struct ParseArgs {
  // Absent: the save is read from standard input.
  std::optional<std::filesystem::path> file;
  bool compact = false;
  bool with_items = false;
  FilterArgs filters;
  // Absent: JSON.
  std::optional<TableFormat> table;
  // Absent: items are written with their codes only.
  std::optional<std::filesystem::path> catalog;
};

// Prints the stockpiles of the save that pass the filters as one JSON document (pretty, or
// compact on request) and a newline, or as a table, on standard output. Nothing is printed
// unless the whole document was built.
std::expected<void, CliError> run_parse(const ParseArgs& args);

}  // namespace stockrill
