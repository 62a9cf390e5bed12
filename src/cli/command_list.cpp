#include "cli/command_list.hpp"

#include <array>

namespace stockrill {

// The commands in the order of the help. Each NAME is defined in a file of its own,
// NAME_command.cpp, as `extern const Command NAME_command`; adding a command adds its line here.
#define STOCKRILL_FOR_EACH_COMMAND(COMMAND) \
  COMMAND(parse)                            \
  COMMAND(totals)                           \
  COMMAND(report)                           \
  COMMAND(needs)                            \
  COMMAND(watch)                            \
  COMMAND(record)                           \
  COMMAND(history)                          \
  COMMAND(dump)                             \
  COMMAND(version)

#define STOCKRILL_DECLARE_COMMAND(NAME) extern const Command NAME##_command;
STOCKRILL_FOR_EACH_COMMAND(STOCKRILL_DECLARE_COMMAND)

#define STOCKRILL_COMMAND_ADDRESS(NAME) &NAME##_command,
std::span<const Command* const> command_list() {
  static constexpr std::array commands{STOCKRILL_FOR_EACH_COMMAND(STOCKRILL_COMMAND_ADDRESS)};
  return commands;
}

}  // namespace stockrill
