#include "cli/run_cli.hpp"

#include <cstdlib>
#include <new>
#include <string>
#include <variant>

#include "cli/command_line.hpp"
#include "cli/dump_command.hpp"
#include "cli/history_command.hpp"
#include "cli/parse_command.hpp"
#include "cli/record_command.hpp"
#include "cli/report_command.hpp"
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

// The one report of a failed command: "Error: {message}" on standard error, unless standard
// output was closed, and status 1.
int failure_status(const CliError& error) {
  if (!standard_output_closed()) {
    write_standard_error("Error: " + error.message + "\n" + error.notes);
  }
  return 1;
}

// Help and version go to standard output; a failed write fails the run like any command's.
[[noreturn]] void exit_after_output(const std::string& text) {
  const std::expected<void, CliError> written = write_standard_output(text);
  std::exit(written ? help_status : failure_status(written.error()));
}

[[noreturn]] void exit_after_error_output(const std::string& text) {
  write_standard_error(text);
  std::exit(usage_status);
}

Command parse_or_exit(CommandLine& command_line, const std::vector<std::string>& argv) {
  if (argv.size() <= 1) exit_after_error_output(command_line.help());
  try {
    return command_line.parse(argv);
  } catch (const CLI::CallForHelp&) {
    exit_after_output(command_line.help());
  } catch (const CLI::CallForVersion& request) {
    exit_after_output(std::string(request.what()) + "\n");
  } catch (const CLI::ParseError& error) {
    exit_after_error_output("error: " + std::string(error.what()) + "\n\n" + command_line.usage() +
                            "\nFor more information, try '--help'.\n");
  }
}

}  // namespace

std::expected<void, CliError> run_cli(const std::vector<std::string>& argv) {
  CommandLine command_line;
  return std::visit(Overloaded{
                        [](const ParseArgs& args) { return run_parse(args); },
                        [](const TotalsArgs& args) { return run_totals(args); },
                        [](const ReportArgs& args) { return run_report(args); },
                        [](const WatchArgs& args) { return run_watch(args); },
                        [](const DumpArgs& args) { return run_dump(args); },
                        [](const RecordArgs& args) { return run_record(args); },
                        [](const HistoryArgs& args) { return run_history(args); },
                        [](const VersionArgs&) {
                          return write_standard_output(std::string(version_line) + "\n");
                        },
                    },
                    parse_or_exit(command_line, argv));
}

int run_command(const std::vector<std::string>& argv) {
  std::expected<void, CliError> result;
  try {
    result = run_cli(argv);
  } catch (const std::bad_alloc&) {
    // Unwinding has freed what the command held, so the report has memory enough.
    result = std::unexpected(CliError{"out of memory"});
  }
  return result ? 0 : failure_status(result.error());
}

}  // namespace stockrill
