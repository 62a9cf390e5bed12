#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/cli_error.hpp"

namespace stockrill {

struct RecordArgs {
  std::filesystem::path history;
  std::vector<std::filesystem::path> files;
  // Absent: now.
  std::optional<std::chrono::sys_seconds> at;
};

// Declares the options of `stockrill record` on its command.
void add_record_options(CLI::App& command, RecordArgs& args);

// Reads every save, then stores their stockpiles as one reading of the history, each with its
// save's path as source, and prints one line saying what the reading added. A save that cannot
// be read fails the run before anything is stored.
std::expected<void, CliError> run_record(const RecordArgs& args);

}  // namespace stockrill
