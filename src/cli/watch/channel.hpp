#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <expected>
#include <memory>
#include <mutex>
#include <utility>

namespace stockrill {

// Why a receive gave no value.
enum class ReceiveFailure {
  Timeout,  // the deadline passed with the channel still open and empty
  Closed,   // the channel is empty and every sender is gone
};

namespace channel_detail {

template <typename T>
struct Shared {
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<T> values;
  std::size_t senders = 1;
};

}  // namespace channel_detail

template <typename T>
class Sender;
template <typename T>
class Receiver;
template <typename T>
std::pair<Sender<T>, Receiver<T>> make_channel();

// The sending end of an unbounded channel. Copies send into the same channel; the channel closes
// when the last copy is destroyed. Sending never blocks beyond the channel's lock.
template <typename T>
class Sender {
 public:
  Sender(const Sender& other) : shared_(other.shared_) {
    if (!shared_) return;
    const std::lock_guard lock(shared_->mutex);
    ++shared_->senders;
  }
  Sender(Sender&& other) noexcept = default;
  Sender& operator=(Sender other) noexcept {
    std::swap(shared_, other.shared_);
    return *this;
  }
  ~Sender() {
    if (!shared_) return;
    bool last = false;
    {
      const std::lock_guard lock(shared_->mutex);
      last = --shared_->senders == 0;
    }
    if (last) shared_->ready.notify_all();
  }

  void send(T value) {
    {
      const std::lock_guard lock(shared_->mutex);
      shared_->values.push_back(std::move(value));
    }
    shared_->ready.notify_one();
  }

 private:
  explicit Sender(std::shared_ptr<channel_detail::Shared<T>> shared) : shared_(std::move(shared)) {}
  friend std::pair<Sender, Receiver<T>> make_channel<T>();

  std::shared_ptr<channel_detail::Shared<T>> shared_;
};

// The single receiving end. Values come out in the order in which they were sent; values sent
// before the last sender went away are still received before the channel reports Closed.
template <typename T>
class Receiver {
 public:
  // Waits without a deadline; never gives Timeout.
  std::expected<T, ReceiveFailure> receive() {
    std::unique_lock lock(shared_->mutex);
    shared_->ready.wait(lock, [this] { return has_value_or_closed(); });
    return take();
  }

  std::expected<T, ReceiveFailure> receive_until(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(shared_->mutex);
    if (!shared_->ready.wait_until(lock, deadline, [this] { return has_value_or_closed(); })) {
      return std::unexpected(ReceiveFailure::Timeout);
    }
    return take();
  }

 private:
  bool has_value_or_closed() const { return !shared_->values.empty() || shared_->senders == 0; }

  // Called with the lock held and a value or the close present.
  std::expected<T, ReceiveFailure> take() {
    if (shared_->values.empty()) return std::unexpected(ReceiveFailure::Closed);
    T value = std::move(shared_->values.front());
    shared_->values.pop_front();
    return value;
  }

  explicit Receiver(std::shared_ptr<channel_detail::Shared<T>> shared)
      : shared_(std::move(shared)) {}
  friend std::pair<Sender<T>, Receiver> make_channel<T>();

  std::shared_ptr<channel_detail::Shared<T>> shared_;
};

// A new open channel with its first sender.
template <typename T>
std::pair<Sender<T>, Receiver<T>> make_channel() {
  auto shared = std::make_shared<channel_detail::Shared<T>>();
  return {Sender<T>(shared), Receiver<T>(shared)};
}

}  // namespace stockrill
