#include "cli/watch/interrupt_handler.hpp"

#include <mutex>
#include <system_error>
#include <utility>

#ifdef _WIN32
#include <windows.h>

#include <atomic>
#else
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <thread>
#endif

namespace stockrill {
namespace {

#ifdef _WIN32

// Set once, before the handler routine is registered, and never freed: the routine may run on
// the system's thread at any time until the process ends.
std::atomic<const std::function<void()>*> interrupt_action{nullptr};

// Windows runs each console control routine on a new thread of its own. Ctrl-Break counts as an
// interrupt too: it is the event that a parent program can send to one process group, where
// Ctrl-C reaches every process of the console. Closing the console, logging off and shutting
// down keep their default, which ends the process.
BOOL WINAPI on_console_event(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  (*interrupt_action.load())();
  return TRUE;
}

std::expected<void, std::string> install(std::function<void()> action) {
  interrupt_action.store(new std::function<void()>(std::move(action)));
  if (!SetConsoleCtrlHandler(on_console_event, TRUE)) {
    return std::unexpected(std::system_category().message(static_cast<int>(GetLastError())));
  }
  return {};
}

#else

// A signal handler may only call async-signal-safe functions, so it just writes one byte into
// this pipe; the waiting thread reads the bytes and runs the action outside the handler.
std::atomic<int> signal_pipe_write{-1};
static_assert(std::atomic<int>::is_always_lock_free);

void on_interrupt(int) {
  const int saved_errno = errno;
  const char byte = 0;
  // A full pipe already holds enough wake-ups; the byte may be dropped.
  [[maybe_unused]] const ssize_t written = write(signal_pipe_write.load(), &byte, 1);
  errno = saved_errno;
}

std::string system_message(int error) {
  return std::generic_category().message(error);
}

void run_actions(int read_end, const std::function<void()>& action) {
  std::array<char, 64> bytes{};
  while (true) {
    const ssize_t count = read(read_end, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) continue;
    // End of the pipe: installing failed after the thread had started.
    if (count <= 0) break;
    for (ssize_t i = 0; i < count; ++i) action();
  }
  close(read_end);
}

std::expected<void, std::string> install(std::function<void()> action) {
  std::array<int, 2> ends{};
  if (pipe(ends.data()) != 0) return std::unexpected(system_message(errno));
  const auto [read_end, write_end] = ends;
  for (const int end : ends) fcntl(end, F_SETFD, FD_CLOEXEC);
  fcntl(write_end, F_SETFL, fcntl(write_end, F_GETFL) | O_NONBLOCK);

  // The thread outlives every caller, so it owns its copy of the action; it is never joined
  // because the handler stays for the rest of the process.
  try {
    std::thread(run_actions, read_end, std::move(action)).detach();
  } catch (const std::system_error& error) {
    close(read_end);
    close(write_end);
    return std::unexpected(std::string(error.what()));
  }
  signal_pipe_write.store(write_end);

  struct sigaction handler {};
  handler.sa_handler = on_interrupt;
  sigemptyset(&handler.sa_mask);
  handler.sa_flags = SA_RESTART;
  if (sigaction(SIGINT, &handler, nullptr) != 0) {
    const int error = errno;
    signal_pipe_write.store(-1);
    close(write_end);
    return std::unexpected(system_message(error));
  }
  return {};
}

#endif

std::mutex install_mutex;
bool installed = false;

}  // namespace

std::expected<void, std::string> install_interrupt_handler(std::function<void()> action) {
  const std::lock_guard lock(install_mutex);
  if (installed) return std::unexpected(std::string("the Ctrl-C handler is already installed"));
  auto result = install(std::move(action));
  if (result) installed = true;
  return result;
}

}  // namespace stockrill
