/*
 * Debounces raw path events: on_event records, per path, when its period began and its last event;
 * poll reports and drops quiet paths, and next_deadline tells when to poll again.
 */
#include "cli/watch/debouncer.hpp"

#include <algorithm>
#include <utility>

namespace stockrill {
namespace {

using std::chrono::milliseconds;

// Clamps at the largest time, so a huge period cannot overflow.
milliseconds saturating_add(milliseconds time, milliseconds period) {
  return time > milliseconds::max() - period ? milliseconds::max() : time + period;
}

}  // namespace

Debouncer::Debouncer(milliseconds period) : period_(period) {}

void Debouncer::on_event(std::filesystem::path path, milliseconds now) {
  const auto [entry, inserted] = pending_.try_emplace(std::move(path), PathTiming{now, now});
  if (!inserted) entry->second.last_event = now;
}

std::vector<NotifierEvent> Debouncer::poll(milliseconds now) {
  std::vector<NotifierEvent> due;
  for (auto entry = pending_.begin(); entry != pending_.end();) {
    PathTiming& timing = entry->second;
    // With a 100 ms period and events at 0 and 60, a poll at 100 reports Continuing and restarts
    // the period; a poll at 160 reports Settled.
    if (now - timing.last_event >= period_) {
      due.push_back({entry->first, EventKind::Settled});
      entry = pending_.erase(entry);
      continue;
    }
    if (now - timing.period_start >= period_) {
      due.push_back({entry->first, EventKind::Continuing});
      timing.period_start = now;
    }
    ++entry;
  }
  return due;
}

std::optional<milliseconds> Debouncer::next_deadline() const {
  std::optional<milliseconds> deadline;
  for (const auto& [path, timing] : pending_) {
    // The earlier time gives the sooner of the settle and continuing deadlines.
    const milliseconds due =
        saturating_add(std::min(timing.period_start, timing.last_event), period_);
    deadline = deadline ? std::min(*deadline, due) : due;
  }
  return deadline;
}

}  // namespace stockrill
