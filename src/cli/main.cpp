#include <csignal>

#include "cli/command_arguments.hpp"
#include "cli/run_cli.hpp"
#include "cli/standard_streams.hpp"

// When the reader of our output goes away early (`stockrill parse big.sav | head -c 10`), the
// run ends quietly with status 1: SIGPIPE is ignored so that the write fails with EPIPE instead
// of killing the process, and `run_command` prints no "Error:" line for it. Other write
// failures, such as a full disk, are reported like every other error.
int main(int argc, char** argv) {
#ifdef SIGPIPE
  std::signal(SIGPIPE, SIG_IGN);
#endif
  stockrill::use_binary_standard_streams();
  return stockrill::run_command(stockrill::command_arguments(argc, argv));
}
