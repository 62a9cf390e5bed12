#pragma once

#include <expected>
#include <filesystem>
#include <optional>

#include "cli/cli_error.hpp"

namespace stockrill {

struct DumpArgs {
  // Absent: the save is read from standard input.
  std::optional<std::filesystem::path> file;
  bool compact = false;
  // The summary of decoded and raw values instead of the whole save.
  bool summary = false;
};

// Prints the whole save as one JSON document (or its summary) and a newline on standard output.
// A save that fails to read prints nothing there and fails as parse does.
std::expected<void, CliError> run_dump(const DumpArgs& args);

}  // namespace stockrill
