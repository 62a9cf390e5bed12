#include "cli/watch/watch_timing.hpp"

#include <limits>

namespace stockrill {

std::uint64_t debounce_period_ms(double poll) {
  const double product = poll * 1000.0;
  if (!(product > 0.0)) return 0;
  // 2^64, the first value above the range; every double below it converts exactly once truncated.
  constexpr double beyond_range = 18446744073709551616.0;
  if (product >= beyond_range) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(product);
}

std::optional<std::chrono::steady_clock::time_point> receive_deadline(
    std::chrono::steady_clock::time_point now) {
  if (now > std::chrono::steady_clock::time_point::max() - receive_wait) return std::nullopt;
  return now + receive_wait;
}

}  // namespace stockrill
