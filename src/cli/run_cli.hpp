#pragma once

#include <expected>
#include <string>
#include <vector>

#include "cli/cli_error.hpp"

namespace stockrill {

// Runs the command line: `argv[0]` is the program name, the rest its arguments.
// A command-line error, a help request or a version request is reported by the
// parser itself and ends the process (status 2, or 0 for help and version).
// A failed command returns its error; printing it is the caller's job.
std::expected<void, CliError> run_cli(const std::vector<std::string>& argv);

}  // namespace stockrill
