#include <csignal>
#include <cstdlib>
#include <new>
#include <string_view>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "cli/command_arguments.hpp"
#include "cli/run_cli.hpp"
#include "cli/standard_streams.hpp"

namespace {

// Before main, nothing can catch a failed allocation, and the option parser allocates then: CLI11
// builds its validators (CLI::ExistingFile and the others) in every file that includes it. Under
// a limit on memory that is reached there, the process would abort. It ends as a command that
// ran out of memory does instead, without allocating.
void out_of_memory_before_main() {
  constexpr std::string_view message = "Error: out of memory\n";
#ifdef _WIN32
  [[maybe_unused]] const int written = _write(2, message.data(), message.size());
#else
  [[maybe_unused]] const ssize_t written = write(2, message.data(), message.size());
#endif
  std::_Exit(1);
}

// Before every initializer of an ordinary priority.
__attribute__((constructor(101))) void handle_out_of_memory_before_main() {
  std::set_new_handler(out_of_memory_before_main);
}

}  // namespace

// When the reader of our output goes away early (`stockrill parse big.sav | head -c 10`), the
// run ends quietly with status 1: SIGPIPE is ignored so that the write fails with EPIPE instead
// of killing the process, and `run_command` prints no "Error:" line for it. Other write
// failures, such as a full disk, are reported like every other error. From here on, a failed
// allocation throws std::bad_alloc, which the command catches.
int main(int argc, char** argv) {
  std::set_new_handler(nullptr);
#ifdef SIGPIPE
  std::signal(SIGPIPE, SIG_IGN);
#endif
  stockrill::use_binary_standard_streams();
  return stockrill::run_command(stockrill::command_arguments(argc, argv));
}
