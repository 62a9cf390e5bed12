/*
 * Registers a command without options whose run writes the version line and a newline to standard
 * output.
 */
#include <string>

#include "cli/command.hpp"
#include "cli/command_line.hpp"
#include "cli/standard_streams.hpp"

namespace stockrill {
namespace {

CommandRun declare_version(CLI::App& /*command*/) {
  return [] { return write_standard_output(std::string(version_line) + "\n"); };
}

}  // namespace

extern const Command version_command{"version", "Print version information", declare_version};

}  // namespace stockrill
