#pragma once

#include <filesystem>

namespace stockrill {

// While one lives, the file it names is removed should SIGINT or SIGTERM end the process (Ctrl-C,
// Ctrl-Break or the console closing on Windows): for a temporary file that must not outlive its
// writer. A signal that the process handles itself (as watch handles Ctrl-C) is left to it, since
// the writer then goes on and removes its file; an ignored signal stays ignored. One file at a
// time in a process.
class RemovalOnSignal {
 public:
  explicit RemovalOnSignal(const std::filesystem::path& file);
  ~RemovalOnSignal();
  RemovalOnSignal(const RemovalOnSignal&) = delete;
  RemovalOnSignal& operator=(const RemovalOnSignal&) = delete;
};

}  // namespace stockrill
