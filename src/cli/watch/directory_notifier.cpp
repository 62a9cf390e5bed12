#include "cli/watch/directory_notifier.hpp"

#include <uv.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <mutex>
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

  std::expected<void, std::string> start_watch(const std::filesystem::path& directory);
  void record(std::filesystem::path path);
  void send_due_events();
  void arm_timer();
  void close_handles();

  uv_loop_t loop{};
  uv_async_t wake{};
  uv_timer_t timer{};
  bool loop_ready = false;
  bool wake_ready = false;
  bool timer_ready = false;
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
  for (WatchRequest& request : taken) request.done.set_value(self.start_watch(request.directory));
  if (stop) self.close_handles();
}

std::expected<void, std::string> DirectoryNotifier::Loop::start_watch(
    const std::filesystem::path& directory) {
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
  return {};
}

void DirectoryNotifier::Loop::on_change(uv_fs_event_t* handle, const char* filename, int,
                                        int status) {
  const Watch& watch = *static_cast<const Watch*>(handle->data);
  Loop& self = *watch.owner;
  if (status < 0) {
    self.sender.send(NotifierError{uv_message(status)});
    return;
  }
  // Some platforms cannot name the entry; the event then stands for the directory itself.
  self.record(filename != nullptr ? watch.directory / from_uv_path(filename) : watch.directory);
}

void DirectoryNotifier::Loop::record(std::filesystem::path path) {
  uv_update_time(&loop);
  debouncer.on_event(std::move(path), loop_time(loop));
  arm_timer();
}

void DirectoryNotifier::Loop::on_tick(uv_timer_t* handle) {
  static_cast<Loop*>(handle->data)->send_due_events();
}

void DirectoryNotifier::Loop::send_due_events() {
  std::vector<NotifierEvent> batch = debouncer.poll(loop_time(loop));
  if (!batch.empty()) sender.send(std::move(batch));
  arm_timer();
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
  for (const std::unique_ptr<Watch>& watch : watches) close(&watch->handle);
  if (timer_ready) close(&timer);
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
