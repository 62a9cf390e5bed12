#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/dump_command.hpp"
#include "cli/history_command.hpp"
#include "cli/parse_command.hpp"
#include "cli/record_command.hpp"
#include "cli/report_command.hpp"
#include "cli/totals_command.hpp"
#include "cli/watch/watch.hpp"

namespace stockrill {

// What `stockrill version` and `stockrill --version` print, before a newline.
inline constexpr std::string_view version_line = "stockrill " STOCKRILL_VERSION;

struct VersionArgs {};

using Command = std::variant<ParseArgs, TotalsArgs, ReportArgs, WatchArgs, DumpArgs, RecordArgs,
                             HistoryArgs, VersionArgs>;

// The command line of `stockrill` as declared to CLI11: the commands parse, totals, report,
// watch, dump, record, history and version (and CLI11's help command), their options and the filter
// options they share. The parser writes the values into this object, so it can be neither copied
// nor moved.
class CommandLine {
 public:
  CommandLine();
  CommandLine(const CommandLine&) = delete;
  CommandLine& operator=(const CommandLine&) = delete;

  // Parses the whole argument vector, program name first. Throws CLI::CallForHelp or
  // CLI::CallForVersion for a help or version request and another CLI::ParseError for a
  // command-line error; nothing is printed.
  Command parse(const std::vector<std::string>& argv);

  // The help of the command that the last parse named (the help command: of its topic), or of
  // the whole program.
  std::string help() const;
  // The usage line of that command, with a newline.
  std::string usage() const;

 private:
  std::vector<std::string> arguments_for_parser(const std::vector<std::string>& argv);
  std::string help_of(const CLI::App& command) const;

  std::shared_ptr<CLI::Formatter> formatter_;
  CLI::App app_;
  CLI::App* parse_command_;
  CLI::App* totals_command_;
  CLI::App* report_command_;
  CLI::App* watch_command_;
  CLI::App* dump_command_;
  CLI::App* record_command_;
  CLI::App* history_command_;
  CLI::App* version_command_;
  CLI::App* help_command_;
  ParseArgs parse_args_;
  TotalsArgs totals_args_;
  ReportArgs report_args_;
  WatchArgs watch_args_;
  DumpArgs dump_args_;
  RecordArgs record_args_;
  HistoryArgs history_args_;
  std::string help_topic_;
  const CLI::App* named_command_ = &app_;
};

}  // namespace stockrill
