#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <CLI/CLI.hpp>

#include "cli/command_arguments.hpp"
#include "cli/input_output.hpp"
#include "cli/stockpile_selection.hpp"
#include "format/timestamp.hpp"
#include "stockpiles/filters.hpp"

// The options that several commands declare alike.
namespace stockrill {

// The system takes a path as a C string, which would end it at a NUL byte.
extern const CLI::Validator path_text;

// Declares a flag that may be given at most once.
CLI::Option* add_flag(CLI::App& command, const std::string& names, bool& value,
                      const std::string& help);

// Declares an option whose value is UTF-8 text.
CLI::Option* add_text_option(CLI::App& command, const std::string& name,
                             const std::string& value_name, std::optional<std::string>& value,
                             const std::string& help);

void exclude_each_other(CLI::Option* first, CLI::Option* second);

// The filter options shared by parse and watch, declared after the command's own arguments and
// listed in the help under a heading of their own.
void add_filter_options(CLI::App& command, FilterArgs& filters);

// An argument naming a file: the save, the catalogue, or the page of report (a path) and watch
// (an optional path).
template <typename Path>
CLI::Option* add_path_option(CLI::App& command, const std::string& names,
                             const std::string& value_name, Path& path, const std::string& help) {
  return command
      .add_option_function<std::string>(
          names, [&path](const std::string& file) { path = path_from_argument(file); }, help)
      ->type_name(value_name)
      ->check(path_text);
}

// The input of dump: a file, or standard input when there is none.
void add_input_option(CLI::App& command, InputSelection& input);

// The input of the commands that read a regiment's saves: any number of files and directories
// of saves, or standard input when there is none.
CLI::Option* add_saves_option(CLI::App& command, InputSelection& input);

// -c,--compact: the compact JSON style instead of the pretty one.
void add_compact_option(CLI::App& command, JsonStyle& style);

// --format: JSON, or a CSV or TSV table.
void add_format_option(CLI::App& command, OutputForm& output);

void add_with_items_option(CLI::App& command, SelectionArgs& args);

void add_catalog_option(CLI::App& command, SelectionArgs& args);

// The arguments of the commands that write a document of the selected stockpiles, parse and
// totals, declared before the filter options.
void add_stockpile_document_options(CLI::App& command, SelectionArgs& selection,
                                    OutputForm& output);

// An option whose value is an RFC 3339 time, such as 2025-03-14T18:42:07Z, handed to `set`.
CLI::Option* add_time_option(CLI::App& command, const std::string& name, const std::string& help,
                             std::function<void(Timestamp)> set);

// --now TIME: the moment that ages count from.
void add_now_option(CLI::App& command, Timestamp& now);

// --window HOURS: the hours of a history up to its last reading that rates are over.
CLI::Option* add_window_option(CLI::App& command, std::chrono::hours& window,
                               const std::string& help);

// --stale-after HOURS: how old an update may be before it counts as stale.
void add_stale_after_option(CLI::App& command, double& hours);

}  // namespace stockrill
