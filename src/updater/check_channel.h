#pragma once
// The check channel: an unbounded first-in-first-out queue of wake-ups that carry no data. Its
// sending end stays in `Updates` for the life of the process, so it never disconnects.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

namespace vantorelle::updater {

class CheckChannel {
 public:
  void send() {
    {
      std::lock_guard lock(mutex_);
      ++queued_;
    }
    signal_.notify_one();
  }

  // Waits for one wake-up, but not beyond `deadline`; true when one was taken.
  bool receive_until(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    if (!signal_.wait_until(lock, deadline, [this] { return queued_ > 0; }))
      return false;
    --queued_;
    return true;
  }

  std::uint64_t queued() {
    std::lock_guard lock(mutex_);
    return queued_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable signal_;
  std::uint64_t queued_ = 0;
};

class CheckSender {
 public:
  explicit CheckSender(std::shared_ptr<CheckChannel> channel) : channel_(std::move(channel)) {}
  void send() const { channel_->send(); }

 private:
  std::shared_ptr<CheckChannel> channel_;
};

class CheckReceiver {
 public:
  explicit CheckReceiver(std::shared_ptr<CheckChannel> channel) : channel_(std::move(channel)) {}
  bool receive_until(std::chrono::steady_clock::time_point deadline) const {
    return channel_->receive_until(deadline);
  }

 private:
  std::shared_ptr<CheckChannel> channel_;
};

}  // namespace vantorelle::updater
