// Runs a command and writes its wall time, peak resident memory and outcome to a
// report file:
//
//   measure REPORT SECONDS ADDRESS_SPACE COMMAND [ARGUMENT...]
//
// SECONDS limits the wall time (the command is killed when it is up) and
// ADDRESS_SPACE the command's address space in bytes; 0 means no limit. The
// report is one line: the outcome ("exit N", "signal N" or "timeout"), the wall
// seconds and the peak resident KiB.
//
// The peak of a process counts the memory of whatever it was before it became
// the command, so a command started straight from a large interpreter reports
// at least the interpreter's peak. Started from this small program instead, it
// reports its own.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

volatile sig_atomic_t timed_out = 0;
pid_t child = 0;

void on_alarm(int) {
  timed_out = 1;
  kill(child, SIGKILL);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: measure REPORT SECONDS ADDRESS_SPACE COMMAND [ARGUMENT...]\n");
    return 2;
  }
  const char* report_path = argv[1];
  unsigned seconds = static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10));
  rlim_t address_space = std::strtoull(argv[3], nullptr, 10);

  auto start = std::chrono::steady_clock::now();
  child = fork();
  if (child < 0) {
    std::perror("measure: fork");
    return 1;
  }
  if (child == 0) {
    if (address_space != 0) {
      rlimit limit{address_space, address_space};
      setrlimit(RLIMIT_AS, &limit);
    }
    execvp(argv[4], argv + 4);
    std::perror("measure: exec");
    _exit(127);
  }

  struct sigaction action {};
  action.sa_handler = on_alarm;
  sigaction(SIGALRM, &action, nullptr);
  if (seconds != 0) alarm(seconds);

  int status = 0;
  rusage usage{};
  while (wait4(child, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      std::perror("measure: wait4");
      return 1;
    }
  }
  alarm(0);
  std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;

  std::FILE* report = std::fopen(report_path, "w");
  if (report == nullptr) {
    std::perror("measure: report");
    return 1;
  }
  if (timed_out && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) {
    std::fprintf(report, "timeout");
  } else if (WIFSIGNALED(status)) {
    std::fprintf(report, "signal %d", WTERMSIG(status));
  } else {
    std::fprintf(report, "exit %d", WEXITSTATUS(status));
  }
  std::fprintf(report, " %.6f %ld\n", elapsed.count(), usage.ru_maxrss);
  std::fclose(report);
  return 0;
}
