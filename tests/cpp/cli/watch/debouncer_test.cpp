/*
 * Runs a Debouncer through table-driven scenarios. Each Case gives a period and an ordered list of
 * Steps, and each step is either a raw event for a path or a poll. After every step the test
 * checks what the poll returned and the debouncer's next deadline. Seen reduces each returned
 * NotifierEvent to its path text and kind, so that whole vectors compare with one EXPECT_EQ. Each
 * case gets a fresh Debouncer, but its steps share it, so every expectation depends on all the
 * steps before it.
 */
#include "cli/watch/debouncer.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace stockrill {
namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;

struct Seen {
  std::string name;
  EventKind kind;
  friend bool operator==(const Seen&, const Seen&) = default;
};

// gtest finds this overload through argument-dependent lookup and uses it to print Seen values in
// failure messages instead of raw bytes.
void PrintTo(const Seen& seen, std::ostream* out) {
  *out << seen.name << (seen.kind == EventKind::Settled ? " settled" : " continuing");
}

// One call to the debouncer: a raw event for `name`, or a poll when `name` is empty, which
// reports `due`. After either, the next deadline must be `next`.
struct Step {
  milliseconds at;
  std::string name;
  std::vector<Seen> due;
  std::optional<milliseconds> next;
};

// An event step carries no due list. Its name must not be empty, because the empty name is what
// marks a poll.
Step event(std::string name, milliseconds at, std::optional<milliseconds> next) {
  return {at, std::move(name), {}, next};
}

// A poll step has an empty name, which FollowsEachRuleStepByStep takes to mean calling poll
// instead of on_event.
Step poll(milliseconds at, std::vector<Seen> due, std::optional<milliseconds> next) {
  return {at, "", std::move(due), next};
}

Seen settled(std::string name) {
  return {std::move(name), EventKind::Settled};
}
Seen continuing(std::string name) {
  return {std::move(name), EventKind::Continuing};
}

struct Case {
  const char* rule;
  milliseconds period;
  std::vector<Step> steps;
};

// Shorthand for "no deadline pending", so the tables read as next-deadline values.
const std::optional<milliseconds> none;

// Worked example from the late-continuing case with a 100 ms period. Events come at 0, 90 and 140
// ms. The poll at 150 reports continuing, and the next deadline is the settle time 140+100=240,
// which is earlier than the continuing time 150+100=250. An event at 230 moves the settle time to
// 330, so the next deadline becomes 250. With a zero period the deadline is the event time itself,
// and with milliseconds::max() the deadline stays at max.
const Case cases[] = {
    {"a single event settles a whole period after it",
     100ms,
     {
         poll(0ms, {}, none),
         event("a", 10ms, 110ms),
         poll(109ms, {}, 110ms),
         poll(110ms, {settled("a")}, none),
         poll(500ms, {}, none),
     }},
    {"a burst is continuing when the period from its first event ends, then settles a period "
     "after its last event",
     100ms,
     {
         event("a", 0ms, 100ms),
         event("a", 30ms, 100ms),
         event("a", 60ms, 100ms),
         poll(100ms, {continuing("a")}, 160ms),
         poll(159ms, {}, 160ms),
         poll(160ms, {settled("a")}, none),
     }},
    {"a path that keeps changing is continuing once per period, each period counted from the "
     "poll that reported the last one",
     100ms,
     {
         event("a", 0ms, 100ms),
         event("a", 80ms, 100ms),
         poll(100ms, {continuing("a")}, 180ms),
         event("a", 120ms, 200ms),
         event("a", 160ms, 200ms),
         poll(200ms, {continuing("a")}, 260ms),
         event("a", 250ms, 300ms),
         poll(300ms, {continuing("a")}, 350ms),
         poll(350ms, {settled("a")}, none),
     }},
    {"a poll late past both deadlines reports the path settled only",
     100ms,
     {
         event("a", 0ms, 100ms),
         event("a", 50ms, 100ms),
         poll(1000ms, {settled("a")}, none),
     }},
    {"a late continuing report starts the next period at the poll, not at the missed deadline",
     100ms,
     {
         event("a", 0ms, 100ms),
         event("a", 90ms, 100ms),
         event("a", 140ms, 100ms),
         poll(150ms, {continuing("a")}, 240ms),
         event("a", 230ms, 250ms),
         poll(250ms, {continuing("a")}, 330ms),
         poll(330ms, {settled("a")}, none),
     }},
    {"an event after a path settled starts a new period",
     100ms,
     {
         event("a", 0ms, 100ms),
         poll(100ms, {settled("a")}, none),
         event("a", 150ms, 250ms),
         poll(250ms, {settled("a")}, none),
     }},
    {"paths are debounced apart and reported in path order, not in order of arrival",
     100ms,
     {
         event("b", 0ms, 100ms),
         event("c", 0ms, 100ms),
         event("a", 0ms, 100ms),
         event("c", 50ms, 100ms),
         poll(100ms, {settled("a"), settled("b"), continuing("c")}, 150ms),
         poll(150ms, {settled("c")}, none),
     }},
    {"the earliest deadline of all waiting paths is the next one",
     100ms,
     {
         event("a", 40ms, 140ms),
         event("b", 20ms, 120ms),
         poll(120ms, {settled("b")}, 140ms),
         poll(140ms, {settled("a")}, none),
     }},
    {"a zero period settles every event at the next poll",
     0ms,
     {
         event("a", 5ms, 5ms),
         event("a", 5ms, 5ms),
         event("b", 7ms, 5ms),
         poll(7ms, {settled("a"), settled("b")}, none),
     }},
    {"a period beyond the clock's range never comes due",
     milliseconds::max(),
     {
         event("a", 10ms, milliseconds::max()),
         poll(1'000'000'000ms, {}, milliseconds::max()),
     }},
};

TEST(Debouncer, FollowsEachRuleStepByStep) {
  for (const Case& c : cases) {
    // Labels every failure with the case's rule, so a broken expectation names the scenario it
    // came from.
    SCOPED_TRACE(c.rule);
    Debouncer debouncer(c.period);
    for (const Step& step : c.steps) {
      // Adds the step kind and its time to the trace, because several steps in one case can share
      // a name.
      SCOPED_TRACE(testing::Message() << (step.name.empty() ? "poll" : "event " + step.name)
                                      << " at " << step.at.count() << " ms");
      if (step.name.empty()) {
        std::vector<Seen> due;
        for (const NotifierEvent& e : debouncer.poll(step.at)) {
          // Paths are turned into strings so the result compares with the table's plain names, in
          // the order poll returned them.
          due.push_back({e.path.string(), e.kind});
        }
        EXPECT_EQ(due, step.due);
      } else {
        debouncer.on_event(step.name, step.at);
      }
      // Checked after events as well as polls, because an event alone can move the earliest
      // deadline.
      EXPECT_EQ(debouncer.next_deadline(), step.next);
    }
  }
}

}  // namespace
}  // namespace stockrill
