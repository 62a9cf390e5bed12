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

struct Dispatch {
  std::expected<void, CliError> operator()(const ParseArgs& args) const { return run_parse(args); }
  std::expected<void, CliError> operator()(const TotalsArgs& args) const {
    return run_totals(args);
  }
  std::expected<void, CliError> operator()(const WatchArgs& args) const { return run_watch(args); }
  std::expected<void, CliError> operator()(const VersionArgs&) const {
    return write_standard_output(std::string(version_line) + "\n");
  }
};

}  // namespace

std::expected<void, CliError> run_cli(const std::vector<std::string>& argv) {
  CommandLine command_line;
  return std::visit(Dispatch{}, parse_or_exit(command_line, argv));
}

}  // namespace stockrill
