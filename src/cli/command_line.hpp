#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/command.hpp"

namespace stockrill {

// What `stockrill version` and `stockrill --version` print, before a newline.
inline constexpr std::string_view version_line = "stockrill " STOCKRILL_VERSION;

// The command line of `stockrill` as declared to CLI11: the commands of the command list, in its
// order, and CLI11's help command. The commands' options write their values into records that
// this object holds, so it can be neither copied nor moved.
class CommandLine {
 public:
  CommandLine();
  CommandLine(const CommandLine&) = delete;
  CommandLine& operator=(const CommandLine&) = delete;

  // Parses the whole argument vector, program name first, and returns the run of the command it
  // names. Throws CLI::CallForHelp or CLI::CallForVersion for a help or version request and
  // another CLI::ParseError for a command-line error; nothing is printed.
  CommandRun parse(const std::vector<std::string>& argv);

  // The help of the command that the last parse named (the help command: of its topic), or of
  // the whole program.
  std::string help() const;
  // The usage line of that command, with a newline.
  std::string usage() const;

 private:
  struct DeclaredCommand {
    CLI::App* command;
    CommandRun run;
  };

  std::vector<std::string> arguments_for_parser(const std::vector<std::string>& argv);
  const CLI::App* command_named(std::string_view name) const;
  std::string help_of(const CLI::App& command) const;

  std::shared_ptr<CLI::Formatter> formatter_;
  CLI::App app_;
  std::vector<DeclaredCommand> commands_;
  CLI::App* help_command_;
  std::string help_topic_;
  const CLI::App* named_command_ = &app_;
};

}  // namespace stockrill
