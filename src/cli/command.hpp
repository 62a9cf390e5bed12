#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string_view>

#include <CLI/CLI.hpp>

#include "cli/cli_error.hpp"

namespace stockrill {

// Runs a command with the values that the parse gave its options and arguments.
using CommandRun = std::function<std::expected<void, CliError>()>;

// A command of `stockrill`, defined in a file of its own and named in the command list
// (cli/command_list.cpp), from which the command line is built.
struct Command {
  std::string_view name;
  // The command's line in the help.
  std::string_view about;
  // Declares the options and arguments on the command's own `CLI::App` and returns the run that
  // the command line hands back when the parse names this command.
  CommandRun (*declare)(CLI::App& command);
};

// The usual `declare`, after CLI11's examples of commands in files of their own: the command's
// values in one record `Args`, whose options `declare_options` adds and which `run` then takes.
template <typename Args, void (*declare_options)(CLI::App&, Args&),
          std::expected<void, CliError> (*run)(const Args&)>
CommandRun declare_command(CLI::App& command) {
  // Shared, since the options write into the record that the run reads.
  auto args = std::make_shared<Args>();
  declare_options(command, *args);
  return [args] { return run(*args); };
}

}  // namespace stockrill
