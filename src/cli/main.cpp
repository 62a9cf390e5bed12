#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/run_cli.hpp"
#include "cli/standard_streams.hpp"

// When the reader of our output goes away early (`stockrill parse big.sav | head -c 10`), the
// run ends quietly with status 1: SIGPIPE is ignored so that the write fails with EPIPE instead
// of killing the process, and a failed run whose standard output was closed prints no "Error:"
// line, since nobody is left to want the output. Other write failures, such as a full disk,
// are reported like every other error.
int main(int argc, char** argv) {
#ifdef SIGPIPE
  std::signal(SIGPIPE, SIG_IGN);
#endif
  const auto result = stockrill::run_cli(std::vector<std::string>(argv, argv + argc));
  if (result) return 0;
  if (!stockrill::standard_output_closed()) {
    std::fprintf(stderr, "Error: %s\n", result.error().message.c_str());
  }
  return 1;
}
