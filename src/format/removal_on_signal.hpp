#pragma once

#include <filesystem>
#include <functional>

namespace stockrill {

// While one lives, the file it names is removed should SIGINT or SIGTERM end the process (Ctrl-C,
// Ctrl-Break or the console closing on Windows): for a temporary file that must not outlive its
// writer. A signal that the process handles itself (as watch handles Ctrl-C) is left to it, since
// the writer then goes on and removes its file; an ignored signal stays ignored. One file at a
// time in a process.
class RemovalOnSignal {
 public:
  // Runs `create`, which makes the file and says whether it did, and arms the removal for a file
  // made. The ending signals (on Windows, the console's events) are held back until then, so that
  // none can fall between the file's creation and its arming, when the file would outlive the
  // process; one that came meanwhile is taken once the removal is armed.
  RemovalOnSignal(const std::filesystem::path& file, const std::function<bool()>& create);
  ~RemovalOnSignal();
  RemovalOnSignal(const RemovalOnSignal&) = delete;
  RemovalOnSignal& operator=(const RemovalOnSignal&) = delete;
};

}  // namespace stockrill
