/*
 * Checks debounce_period_ms, which turns a poll interval in seconds into whole milliseconds. It
 * also checks receive_deadline, which adds receive_wait to a time point and gives nullopt when the
 * sum would pass the clock's maximum.
 */
#include "cli/watch/watch_timing.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace stockrill {
namespace {

constexpr std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
constexpr double infinity = std::numeric_limits<double>::infinity();

struct PeriodCase {
  double poll;
  std::uint64_t period_ms;
};

// Values are truncated, so 0.0015 s gives 1 ms. Negative values, NaN and negative infinity give 0.
// 1.8e16 s is 1.8e19 ms, which still fits under the uint64 maximum of about 1.84e19, while 1e17 s
// and infinity saturate at that maximum.
const PeriodCase period_cases[] = {
    {1.0, 1000},
    {2.5, 2500},
    {0.05, 50},
    {0.0015, 1},  // truncated, not rounded
    {0.0004, 0},
    {0.0, 0},
    {-0.0, 0},
    {-1.0, 0},
    {-infinity, 0},
    {std::numeric_limits<double>::quiet_NaN(), 0},
    {1.8e16, 18'000'000'000'000'000'000u},
    {1e17, most},
    {infinity, most},
};

TEST(DebouncePeriod, ConvertsSecondsToWholeMilliseconds) {
  for (const PeriodCase& c : period_cases) {
    EXPECT_EQ(debounce_period_ms(c.poll), c.period_ms) << "poll " << c.poll;
  }
}

TEST(ReceiveDeadline, IsAHundredMillisecondsAheadWhenThatCanBeRepresented) {
  using std::chrono::steady_clock;
  const steady_clock::time_point now = steady_clock::now();
  EXPECT_EQ(receive_deadline(now), now + std::chrono::milliseconds(100));

  // The latest time at which adding receive_wait exactly reaches the maximum. One nanosecond later
  // the sum no longer fits.
  const steady_clock::time_point last = steady_clock::time_point::max() - receive_wait;
  EXPECT_EQ(receive_deadline(last), steady_clock::time_point::max());
  EXPECT_EQ(receive_deadline(last + std::chrono::nanoseconds(1)), std::nullopt);
  EXPECT_EQ(receive_deadline(steady_clock::time_point::max()), std::nullopt);
}

}  // namespace
}  // namespace stockrill
