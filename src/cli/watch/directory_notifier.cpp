#include "cli/watch/directory_notifier.hpp"

#include <uv.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <mutex>
#include <new>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

namespace stockrill {
namespace {

std::string uv_message(int status) {
  return uv_strerror(status);
}

// libuv takes and gives paths in UTF-8 on every platform.
std::string to_uv_path(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return {text.begin(), text.end()};
}

std::filesystem::path from_uv_path(const char* text) {
  const std::string_view bytes(text);
  return std::u8string(bytes.begin(), bytes.end());
}

// How often each watched directory is looked up, to notice when it is removed and when it is
// back. The platform's watch goes deaf when its directory is removed, and says so on none.
constexpr std::uint64_t presence_check_ms = 250;

// A directory as the file system knows it, which a new directory of the same name is not.
struct DirectoryIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  friend bool operator==(const DirectoryIdentity&, const DirectoryIdentity&) = default;
};

// The identity that a finished stat request found, or its error (libuv's status).
std::expected<DirectoryIdentity, int> identity_found(uv_fs_t& request, int status) {
  std::expected<DirectoryIdentity, int> identity = std::unexpected(status);
  if (status >= 0) identity = DirectoryIdentity{request.statbuf.st_dev, request.statbuf.st_ino};
  uv_fs_req_cleanup(&request);
  return identity;
}

// Looks the directory up now, on the calling thread.
std::expected<DirectoryIdentity, int> identity_of(uv_loop_t& loop, const std::string& directory) {
  uv_fs_t request;
  return identity_found(request, uv_fs_stat(&loop, &request, directory.c_str(), nullptr));
}

// An open directory, which keeps its identity to itself: once it is removed, a file system
// would otherwise give its inode number to the next directory made (ext4 does so at once).
class HeldDirectory {
 public:
  HeldDirectory() = default;
  HeldDirectory(const HeldDirectory&) = delete;
  HeldDirectory& operator=(const HeldDirectory&) = delete;
  ~HeldDirectory() { release(); }

  // Opens the directory and gives its identity; when it cannot be opened, the one of its name.
  std::expected<DirectoryIdentity, int> hold(uv_loop_t& loop, const std::string& directory) {
    release();
    uv_fs_t request;
    const int file = uv_fs_open(&loop, &request, directory.c_str(), UV_FS_O_RDONLY, 0, nullptr);
    uv_fs_req_cleanup(&request);
    if (file < 0) return identity_of(loop, directory);
    loop_ = &loop;
    file_ = file;
    return identity_found(request, uv_fs_fstat(&loop, &request, file_, nullptr));
  }

  void release() {
    if (loop_ == nullptr) return;
    uv_fs_t request;
    uv_fs_close(loop_, &request, file_, nullptr);
    uv_fs_req_cleanup(&request);
    loop_ = nullptr;
  }

 private:
  uv_loop_t* loop_ = nullptr;
  uv_file file_ = -1;
};

// A count beyond the range of the debouncer's period gives the longest period, which never ends.
std::chrono::milliseconds debounce_period(std::uint64_t debounce_ms) {
  using std::chrono::milliseconds;
  constexpr auto longest = static_cast<std::uint64_t>(milliseconds::max().count());
  return milliseconds(static_cast<milliseconds::rep>(std::min(debounce_ms, longest)));
}

// libuv's loop time, which its timers count from.
std::chrono::milliseconds loop_time(const uv_loop_t& loop) {
  return std::chrono::milliseconds(static_cast<std::chrono::milliseconds::rep>(uv_now(&loop)));
}

// libuv calls back through C frames, which no exception may cross. The one failure that a
// callback can meet is running out of memory: the event at hand is lost, and the watch is told.
template <typename Body>
void reporting_lack_of_memory(Sender<WatchBatch>& sender, Body&& body) noexcept {
  try {
    body();
  } catch (const std::bad_alloc&) {
    try {
      sender.send(NotifierError{"out of memory, a change may have been missed"});
    } catch (const std::bad_alloc&) {
      // Nothing left to report with; the next event tries again.
    }
  }
}

struct WatchRequest {
  std::filesystem::path directory;
  std::promise<std::expected<void, std::string>> done;
};

}  // namespace

// Everything here except `mutex`, `requests` and `stopping` belongs to the loop thread once it
// runs; other threads reach the loop only through `wake`.
struct DirectoryNotifier::Loop {
  struct Watch {
    uv_fs_event_t handle{};
    std::filesystem::path directory;
    Loop* owner = nullptr;
    // The directory that `handle` follows; none while `directory` cannot be watched.
    HeldDirectory held;
    std::optional<DirectoryIdentity> identity;
    // Whether the error of the present failure to watch `directory` has been sent.
    bool failure_reported = false;
  };

  Loop(std::uint64_t debounce_ms, Sender<WatchBatch> batches)
      : debouncer(debounce_period(debounce_ms)), sender(std::move(batches)) {}
  Loop(const Loop&) = delete;
  Loop& operator=(const Loop&) = delete;
  ~Loop();

  std::expected<void, std::string> start();
  std::expected<void, std::string> request_watch(const std::filesystem::path& directory);

  static void on_wake(uv_async_t* handle);
  static void on_change(uv_fs_event_t* handle, const char* filename, int events, int status);
  static void on_tick(uv_timer_t* handle);
  static void on_presence_check(uv_timer_t* handle);

  std::expected<void, std::string> start_watch(const std::filesystem::path& directory);
  void check_presence(Watch& watch);
  void record(std::filesystem::path path);
  void send_due_events();
  void arm_timer();
  void close_handles();

  uv_loop_t loop{};
  uv_async_t wake{};
  uv_timer_t timer{};
  uv_timer_t presence_timer{};
  bool loop_ready = false;
  bool wake_ready = false;
  bool timer_ready = false;
  bool presence_timer_ready = false;
  // Handles must keep their address until libuv has closed them.
  std::vector<std::unique_ptr<Watch>> watches;

  Debouncer debouncer;
  Sender<WatchBatch> sender;

  std::mutex mutex;
  std::vector<WatchRequest> requests;
  bool stopping = false;

  std::thread thread;
};

DirectoryNotifier::Loop::~Loop() {
  if (!loop_ready) return;
  if (thread.joinable()) {
    {
      const std::lock_guard lock(mutex);
      stopping = true;
    }
    uv_async_send(&wake);
    thread.join();
  } else {
    close_handles();
    uv_run(&loop, UV_RUN_DEFAULT);
  }
  uv_loop_close(&loop);
}

std::expected<void, std::string> DirectoryNotifier::Loop::start() {
  if (const int status = uv_loop_init(&loop); status != 0) {
    return std::unexpected(uv_message(status));
  }
  loop_ready = true;
  if (const int status = uv_async_init(&loop, &wake, on_wake); status != 0) {
    return std::unexpected(uv_message(status));
  }
  wake.data = this;
  wake_ready = true;
  if (const int status = uv_timer_init(&loop, &timer); status != 0) {
    return std::unexpected(uv_message(status));
  }
  timer.data = this;
  timer_ready = true;
  if (const int status = uv_timer_init(&loop, &presence_timer); status != 0) {
    return std::unexpected(uv_message(status));
  }
  presence_timer.data = this;
  presence_timer_ready = true;
  uv_timer_start(&presence_timer, on_presence_check, presence_check_ms, presence_check_ms);
  try {
    thread = std::thread([this] { uv_run(&loop, UV_RUN_DEFAULT); });
  } catch (const std::system_error& error) {
    return std::unexpected(std::string(error.what()));
  }
  return {};
}

std::expected<void, std::string> DirectoryNotifier::Loop::request_watch(
    const std::filesystem::path& directory) {
  std::promise<std::expected<void, std::string>> done;
  std::future<std::expected<void, std::string>> result = done.get_future();
  {
    const std::lock_guard lock(mutex);
    requests.push_back({directory, std::move(done)});
  }
  uv_async_send(&wake);
  return result.get();
}

void DirectoryNotifier::Loop::on_wake(uv_async_t* handle) {
  Loop& self = *static_cast<Loop*>(handle->data);
  std::vector<WatchRequest> taken;
  bool stop = false;
  {
    const std::lock_guard lock(self.mutex);
    taken.swap(self.requests);
    stop = self.stopping;
  }
  for (WatchRequest& request : taken) {
    // Short enough to be kept without allocating.
    std::expected<void, std::string> started = std::unexpected(std::string("out of memory"));
    try {
      started = self.start_watch(request.directory);
    } catch (const std::bad_alloc&) {
      // `started` keeps the error above.
    }
    request.done.set_value(std::move(started));
  }
  if (stop) self.close_handles();
}

std::expected<void, std::string> DirectoryNotifier::Loop::start_watch(
    const std::filesystem::path& directory) {
  // Room first: once libuv knows the handle, adding it must not fail.
  watches.reserve(watches.size() + 1);
  auto watch = std::make_unique<Watch>();
  watch->directory = directory;
  watch->owner = this;
  watch->handle.data = watch.get();
  if (const int status = uv_fs_event_init(&loop, &watch->handle); status != 0) {
    return std::unexpected(to_uv_path(directory) + ": " + uv_message(status));
  }
  Watch& started = *watches.emplace_back(std::move(watch));
  const int status =
      uv_fs_event_start(&started.handle, on_change, to_uv_path(directory).c_str(), 0);
  if (status != 0) {
    uv_close(reinterpret_cast<uv_handle_t*>(&started.handle), nullptr);
    return std::unexpected(to_uv_path(directory) + ": " + uv_message(status));
  }
  if (auto identity = started.held.hold(loop, to_uv_path(directory))) started.identity = *identity;
  return {};
}

void DirectoryNotifier::Loop::on_presence_check(uv_timer_t* handle) {
  Loop& self = *static_cast<Loop*>(handle->data);
  for (const std::unique_ptr<Watch>& watch : self.watches) {
    if (uv_is_closing(reinterpret_cast<uv_handle_t*>(&watch->handle)) != 0) continue;
    reporting_lack_of_memory(self.sender, [&] { self.check_presence(*watch); });
  }
}

// As `tail -F` does: a directory that cannot be watched any more (it was removed) is reported
// once, and watched again once a directory of its name is back. Its entries are new then, so
// each counts as changed.
void DirectoryNotifier::Loop::check_presence(Watch& watch) {
  const std::string directory = to_uv_path(watch.directory);
  const std::expected<DirectoryIdentity, int> found = identity_of(loop, directory);
  if (found && watch.identity == *found) return;
  uv_fs_event_stop(&watch.handle);
  watch.held.release();
  watch.identity.reset();
  const int status =
      found ? uv_fs_event_start(&watch.handle, on_change, directory.c_str(), 0) : found.error();
  if (status != 0) {
    if (!watch.failure_reported) {
      watch.failure_reported = true;
      sender.send(NotifierError{directory + ": " + uv_message(status) +
                                " (watching resumes when it is back)"});
    }
    return;
  }
  const std::expected<DirectoryIdentity, int> held = watch.held.hold(loop, directory);
  watch.identity = held ? *held : *found;
  watch.failure_reported = false;
  std::error_code error;
  for (std::filesystem::directory_iterator entry(watch.directory, error), end;
       !error && entry != end; entry.increment(error)) {
    record(watch.directory / entry->path().filename());
  }
}

void DirectoryNotifier::Loop::on_change(uv_fs_event_t* handle, const char* filename, int,
                                        int status) {
  const Watch& watch = *static_cast<const Watch*>(handle->data);
  Loop& self = *watch.owner;
  reporting_lack_of_memory(self.sender, [&] {
    if (status < 0) {
      self.sender.send(NotifierError{uv_message(status)});
      return;
    }
    // Some platforms cannot name the entry; the event then stands for the directory itself.
    self.record(filename != nullptr ? watch.directory / from_uv_path(filename) : watch.directory);
  });
}

void DirectoryNotifier::Loop::record(std::filesystem::path path) {
  uv_update_time(&loop);
  debouncer.on_event(std::move(path), loop_time(loop));
  arm_timer();
}

void DirectoryNotifier::Loop::on_tick(uv_timer_t* handle) {
  Loop& self = *static_cast<Loop*>(handle->data);
  reporting_lack_of_memory(self.sender, [&] { self.send_due_events(); });
  self.arm_timer();
}

void DirectoryNotifier::Loop::send_due_events() {
  std::vector<NotifierEvent> batch = debouncer.poll(loop_time(loop));
  if (!batch.empty()) sender.send(std::move(batch));
}

void DirectoryNotifier::Loop::arm_timer() {
  const std::optional<std::chrono::milliseconds> deadline = debouncer.next_deadline();
  if (!deadline) {
    uv_timer_stop(&timer);
    return;
  }
  // The timer counts from the loop time, the same clock as the deadline.
  const auto wait = std::max(*deadline - loop_time(loop), std::chrono::milliseconds::zero());
  uv_timer_start(&timer, on_tick, static_cast<std::uint64_t>(wait.count()), 0);
}

void DirectoryNotifier::Loop::close_handles() {
  const auto close = [](auto* handle) {
    auto* base = reinterpret_cast<uv_handle_t*>(handle);
    if (!uv_is_closing(base)) uv_close(base, nullptr);
  };
  for (const std::unique_ptr<Watch>& watch : watches) {
    close(&watch->handle);
    watch->held.release();
  }
  if (timer_ready) close(&timer);
  if (presence_timer_ready) close(&presence_timer);
  if (wake_ready) close(&wake);
}

DirectoryNotifier::DirectoryNotifier(std::unique_ptr<Loop> loop) : loop_(std::move(loop)) {}
DirectoryNotifier::DirectoryNotifier(DirectoryNotifier&&) noexcept = default;
DirectoryNotifier& DirectoryNotifier::operator=(DirectoryNotifier&&) noexcept = default;
DirectoryNotifier::~DirectoryNotifier() = default;

std::expected<DirectoryNotifier, std::string> DirectoryNotifier::create(std::uint64_t debounce_ms,
                                                                        Sender<WatchBatch> sender) {
  auto loop = std::make_unique<Loop>(debounce_ms, std::move(sender));
  if (auto started = loop->start(); !started) return std::unexpected(std::move(started.error()));
  return DirectoryNotifier(std::move(loop));
}

std::expected<void, std::string> DirectoryNotifier::watch(const std::filesystem::path& directory) {
  return loop_->request_watch(directory);
}

}  // namespace stockrill
