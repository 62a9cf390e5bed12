#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "cli/watch/channel.hpp"
#include "cli/watch/debouncer.hpp"

namespace stockrill {

struct NotifierError {
  std::string description;
};

// What the notifier sends: the debounced events that fell due at one moment, or one error.
using WatchBatch = std::variant<std::vector<NotifierEvent>, NotifierError>;

// Watches directories (not their subdirectories) on a thread of its own and sends debounced
// events through a channel. Destroying the notifier stops its thread and drops its sender, which
// closes the channel unless other senders remain.
class DirectoryNotifier {
 public:
  // A debounce period of 0 lets every event settle at the next turn of the event loop.
  // The error is a description for display.
  static std::expected<DirectoryNotifier, std::string> create(std::uint64_t debounce_ms,
                                                              Sender<WatchBatch> sender);

  DirectoryNotifier(DirectoryNotifier&&) noexcept;
  DirectoryNotifier& operator=(DirectoryNotifier&&) noexcept;
  ~DirectoryNotifier();

  // Starts watching the entries of `directory`; fails for a directory that does not exist.
  std::expected<void, std::string> watch(const std::filesystem::path& directory);

 private:
  struct Loop;
  explicit DirectoryNotifier(std::unique_ptr<Loop> loop);

  std::unique_ptr<Loop> loop_;
};

}  // namespace stockrill
