// libFuzzer entry for the command line and its argument pre-parser. The input, split at NUL
// bytes, is the argument vector after the program name. Any vector must either name a command's
// run or end in one of CLI11's parse errors (a help or version request, or a command-line
// error), and the help and usage texts of the command named must then be there; nothing is run.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> argv{"stockrill"};
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  while (!rest.empty()) {
    const std::size_t end = rest.find('\0');
    argv.emplace_back(rest.substr(0, end));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  stockrill::CommandLine command_line;
  try {
    if (!command_line.parse(argv)) std::abort();
  } catch (const CLI::ParseError&) {
    // A help or version request, or a command-line error: reported by the caller.
  }
  if (command_line.help().empty() || command_line.usage().empty()) std::abort();
  return 0;
}
