#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <vector>

namespace stockrill {

enum class EventKind {
  Settled,     // no new event for the path during a whole debounce period
  Continuing,  // the path is still changing after a debounce period
};

struct NotifierEvent {
  // The path the raw events came for; the notifier gives the watched directory joined with the
  // name of the changed entry.
  std::filesystem::path path;
  EventKind kind;
};

// Turns raw change events of paths into settled and continuing events. It reads no clock: every
// call is given the time, in milliseconds on one monotonic clock from any fixed origin, and the
// caller polls again at the next deadline.
class Debouncer {
 public:
  // A period of 0 lets every event settle at the next poll.
  explicit Debouncer(std::chrono::milliseconds period);

  // Records a raw event for `path` at `now`.
  void on_event(std::filesystem::path path, std::chrono::milliseconds now);

  // The events due at `now`, in path order. A path settles once a whole period has passed since
  // its last event. A path whose events go on for longer is reported as continuing once per
  // period, so a slow writer is seen to be busy.
  std::vector<NotifierEvent> poll(std::chrono::milliseconds now);

  // When `poll` next has an event to report; none while no path waits to settle. A deadline
  // beyond the range of the clock is its largest time.
  std::optional<std::chrono::milliseconds> next_deadline() const;

 private:
  struct PathTiming {
    std::chrono::milliseconds period_start;
    std::chrono::milliseconds last_event;
  };

  std::chrono::milliseconds period_;
  std::map<std::filesystem::path, PathTiming> pending_;
};

}  // namespace stockrill
