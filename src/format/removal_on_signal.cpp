#include "format/removal_on_signal.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <signal.h>
#include <unistd.h>
#endif

namespace stockrill {
namespace {

using NativeChar = std::filesystem::path::value_type;

// What a handler may read without allocating: the name, whole, behind a flag that is cleared
// before the name changes. Longer names than this cannot be opened in the first place.
std::array<NativeChar, 4096> pending_name{};
std::atomic<bool> pending{false};
std::once_flag handlers_installed;

#ifdef _WIN32

// Windows runs the console's handler on a thread of its own, which waits while the events are
// held.
std::mutex events_held;

BOOL WINAPI on_console_event(DWORD) {
  const std::lock_guard lock(events_held);
  if (pending.load()) DeleteFileW(pending_name.data());
  return FALSE;  // the next handler, or the default one that ends the process
}

void install_handlers() {
  SetConsoleCtrlHandler(on_console_event, TRUE);
}

class EndingSignalsHeld {
 public:
  EndingSignalsHeld() : lock_(events_held) {}

 private:
  std::lock_guard<std::mutex> lock_;
};

#else

constexpr std::array<int, 2> ending_signals{SIGINT, SIGTERM};

void on_ending_signal(int signal_number) {
  if (pending.load()) unlink(pending_name.data());
  // The default action, once this handler returns: the process ends as by the signal.
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

// Only over the default action: a handler of the process's own keeps its signal.
void install_handlers() {
  for (const int signal_number : ending_signals) {
    struct sigaction current {};
    if (sigaction(signal_number, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) continue;
    struct sigaction handler {};
    handler.sa_handler = on_ending_signal;
    sigemptyset(&handler.sa_mask);
    for (const int other : ending_signals) sigaddset(&handler.sa_mask, other);
    sigaction(signal_number, &handler, nullptr);
  }
}

// Blocks the ending signals on this thread, the one that makes and arms the file, for as long as
// it lives; a blocked signal stays pending and is taken when the block ends.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld() {
    sigset_t ending;
    sigemptyset(&ending);
    for (const int signal_number : ending_signals) sigaddset(&ending, signal_number);
    pthread_sigmask(SIG_BLOCK, &ending, &previous_);
  }
  ~EndingSignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

 private:
  sigset_t previous_{};
};

#endif

}  // namespace

RemovalOnSignal::RemovalOnSignal(const std::filesystem::path& file,
                                 const std::function<bool()>& create) {
  std::call_once(handlers_installed, install_handlers);
  const EndingSignalsHeld held;
  if (!create()) return;
  const std::filesystem::path::string_type& name = file.native();
  if (name.size() >= pending_name.size()) return;
  pending.store(false);
  std::ranges::copy(name, pending_name.begin());
  pending_name[name.size()] = NativeChar{};
  pending.store(true);
}

RemovalOnSignal::~RemovalOnSignal() {
  pending.store(false);
}

}  // namespace stockrill
