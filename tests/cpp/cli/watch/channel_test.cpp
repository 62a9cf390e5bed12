/*
 * Tests the channel from make_channel: receive_until times out on an empty open channel, values
 * arrive in send order, and the channel reports Closed once every sender is gone. A live copy of a
 * sender keeps the channel open. A receive with no deadline wakes when the last sender is dropped
 * on another thread. Several producer threads each have their order kept.
 */
#include "cli/watch/channel.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace stockrill {
namespace {

using std::chrono::steady_clock;
using namespace std::chrono_literals;

TEST(Channel, ReceiveUntilTimesOutOnAnEmptyOpenChannel) {
  auto [sender, receiver] = make_channel<int>();
  const auto start = steady_clock::now();
  const auto result = receiver.receive_until(start + 30ms);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), ReceiveFailure::Timeout);
  // The call must not return before its deadline: at least 30 ms must pass.
  EXPECT_GE(steady_clock::now() - start, 30ms);
}

TEST(Channel, DeliversInOrderThenReportsClosedOnceTheLastSenderIsGone) {
  auto [sender, receiver] = make_channel<int>();
  {
    // Moving into a block-scoped sender makes it the last one, dropped at the closing brace once
    // both values are sent.
    auto last = std::move(sender);
    last.send(1);
    last.send(2);
  }
  // Values already sent are delivered before the Closed report.
  const auto deadline = steady_clock::now() + 1s;
  EXPECT_EQ(receiver.receive_until(deadline), 1);
  EXPECT_EQ(receiver.receive_until(deadline), 2);
  const auto closed = receiver.receive_until(deadline);
  ASSERT_FALSE(closed);
  EXPECT_EQ(closed.error(), ReceiveFailure::Closed);
}

TEST(Channel, StaysOpenWhileACopyOfTheSenderLives) {
  auto [sender, receiver] = make_channel<int>();
  std::optional<Sender<int>> copy(sender);
  { auto dropped = std::move(sender); }
  EXPECT_EQ(receiver.receive_until(steady_clock::now() + 10ms).error(), ReceiveFailure::Timeout);
  copy->send(7);
  copy.reset();
  EXPECT_EQ(receiver.receive_until(steady_clock::now() + 1s), 7);
  EXPECT_EQ(receiver.receive_until(steady_clock::now() + 1s).error(), ReceiveFailure::Closed);
}

TEST(Channel, WaitWithoutDeadlineEndsWhenTheLastSenderGoesOnAnotherThread) {
  auto [sender, receiver] = make_channel<int>();
  // Only the thread owns a sender, so the untimed receive can end only when that thread drops it.
  std::thread dropper([owned = std::move(sender)]() mutable {
    std::this_thread::sleep_for(20ms);
    auto dropped = std::move(owned);
  });
  EXPECT_EQ(receiver.receive().error(), ReceiveFailure::Closed);
  dropper.join();
}

TEST(Channel, CollectsEverythingFromManyProducersInEachProducersOrder) {
  constexpr int producers = 4;
  constexpr int per_producer = 2000;
  auto [sender, receiver] = make_channel<std::pair<int, int>>();
  std::vector<std::thread> threads;
  threads.reserve(producers);
  for (int producer = 0; producer < producers; ++producer) {
    // Each thread captures its own copy of the sender, so the channel closes only after every
    // producer finishes.
    threads.emplace_back([producer, own = sender]() mutable {
      for (int i = 0; i < per_producer; ++i) own.send({producer, i});
    });
  }
  { auto dropped = std::move(sender); }

  std::vector<int> next(producers, 0);
  while (true) {
    // The 5 s deadline turns a hang into a failed test.
    auto value = receiver.receive_until(steady_clock::now() + 5s);
    if (!value) {
      EXPECT_EQ(value.error(), ReceiveFailure::Closed);
      break;
    }
    const auto [producer, index] = *value;
    // Only each producer's own order is checked: its indices must arrive 0, 1, 2 and so on, while
    // producers may interleave freely.
    EXPECT_EQ(index, next[static_cast<std::size_t>(producer)]++);
  }
  for (std::thread& thread : threads) thread.join();
  // Every producer's 2000 values arrived before Closed.
  EXPECT_EQ(next, std::vector<int>(producers, per_producer));
}

}  // namespace
}  // namespace stockrill
