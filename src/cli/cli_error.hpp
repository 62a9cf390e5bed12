#pragma once

#include <string>

namespace stockrill {

// A failure of a command run, reported by the caller as "Error: {}" with exit
// status 1. `message` is the one-line display text.
struct CliError {
  std::string message;
  // Lines for the player that follow the error line, each ending in a newline; mostly none.
  std::string notes{};
  // Another status for a run that did its work and found what its caller asked to hear of as a
  // failure (`needs --fail-on-short`); such a run has no message, and nothing more is printed.
  int status = 1;
};

}  // namespace stockrill
