#pragma once

#include <expected>
#include <string>
#include <vector>

#include "cli/cli_error.hpp"

namespace stockrill {

// Runs the command line: `argv[0]` is the program name, the rest its arguments.
// A command-line error, a help request or a version request is reported by the
// parser itself and ends the process (status 2, or 0 for help and version).
// A failed command returns its error; `run_command` prints it.
std::expected<void, CliError> run_cli(const std::vector<std::string>& argv);

// Runs the command line and reports a failed command: "Error: {message}" on standard error and
// status 1. Running out of memory is such a failure, "Error: out of memory". When standard output
// was closed (the reader of the output went away, as in `stockrill parse big.sav | head -c 10`),
// the run ends quietly with status 1, since nobody is left to want the output. Returns the exit
// status, 0 for success.
int run_command(const std::vector<std::string>& argv);

}  // namespace stockrill
