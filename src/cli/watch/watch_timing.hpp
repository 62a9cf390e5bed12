#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace stockrill {

// `poll` seconds as whole milliseconds, truncated toward zero; a negative or NaN value gives 0
// and a value beyond the range gives the largest count.
std::uint64_t debounce_period_ms(double poll);

// How long the watch loop waits for one batch before it looks at the interrupt flag again.
inline constexpr std::chrono::milliseconds receive_wait{100};

// `now` plus `receive_wait`, or no deadline when that moment cannot be represented.
std::optional<std::chrono::steady_clock::time_point> receive_deadline(
    std::chrono::steady_clock::time_point now);

}  // namespace stockrill
