/*
 * Installs an interrupt action that counts into an atomic. It then raises SIGINT twice in this
 * process, waiting up to five seconds each time for the count to reach the number sent. Finally it
 * checks that a second install is refused with a fixed message.
 */
#include "cli/watch/interrupt_handler.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

namespace stockrill {
namespace {

// The handler can be installed once per process, so one test covers both installs.
TEST(InterruptHandler, RunsTheActionForEveryInterruptAndInstallsOnlyOnce) {
  // Static, so the capture-less lambda can reach it.
  static std::atomic<int> interrupts{0};
  ASSERT_TRUE(install_interrupt_handler([] { ++interrupts; }));

  for (int sent = 1; sent <= 2; ++sent) {
    std::raise(SIGINT);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The action need not have run when raise returns, so the count is polled until it catches up
    // or the deadline passes.
    while (interrupts.load() < sent && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(interrupts.load(), sent);
  }

  const auto second = install_interrupt_handler([] {});
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), "the Ctrl-C handler is already installed");
}

}  // namespace
}  // namespace stockrill
