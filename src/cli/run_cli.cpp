#include "cli/run_cli.hpp"

#include <cstdlib>
#include <iostream>
#include <string>
#include <variant>

#include "cli/command_line.hpp"
#include "cli/parse_command.hpp"
#include "cli/standard_streams.hpp"
#include "cli/totals_command.hpp"
#include "cli/watch/watch.hpp"
#include "format/overloaded.hpp"

namespace stockrill {
namespace {

// The command-line statuses: help and version requests end the run with 0, command-line errors
// with 2, also when the caller is the Python module.
constexpr int help_status = 0;
constexpr int usage_status = 2;

[[noreturn]] void exit_after(std::ostream& stream, const std::string& text, int status) {
  stream << text << std::flush;
  std::exit(status);
}

Command parse_or_exit(CommandLine& command_line, const std::vector<std::string>& argv) {
  if (argv.size() <= 1) exit_after(std::cerr, command_line.help(), usage_status);
  try {
    return command_line.parse(argv);
  } catch (const CLI::CallForHelp&) {
    exit_after(std::cout, command_line.help(), help_status);
  } catch (const CLI::CallForVersion& request) {
    exit_after(std::cout, std::string(request.what()) + "\n", help_status);
  } catch (const CLI::ParseError& error) {
    exit_after(std::cerr,
               "error: " + std::string(error.what()) + "\n\n" + command_line.usage() +
                   "\nFor more information, try '--help'.\n",
               usage_status);
  }
}

}  // namespace

std::expected<void, CliError> run_cli(const std::vector<std::string>& argv) {
  CommandLine command_line;
  return std::visit(Overloaded{
                        [](const ParseArgs& args) { return run_parse(args); },
                        [](const TotalsArgs& args) { return run_totals(args); },
                        [](const WatchArgs& args) { return run_watch(args); },
                        [](const VersionArgs&) {
                          return write_standard_output(std::string(version_line) + "\n");
                        },
                    },
                    parse_or_exit(command_line, argv));
}

int run_command(const std::vector<std::string>& argv) {
  const std::expected<void, CliError> result = run_cli(argv);
  if (result) return 0;
  if (!standard_output_closed()) write_standard_error("Error: " + result.error().message + "\n");
  return 1;
}

}  // namespace stockrill
