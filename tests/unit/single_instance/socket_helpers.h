#pragma once
// Test helpers for the hand-over socket: a server served on its own thread, and a raw client that
// speaks bytes, so tests can send what a well-behaved copy never would.

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/handover_socket.h"

namespace vantorelle::testing {

// Bounds every wait of a test, so a fault shows as a failure instead of a hang.
inline constexpr int test_wait_ms = 5000;

inline std::string le_bytes(std::uint64_t value, int width) {
  std::string out;
  for (int i = 0; i < width; ++i)
    out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  return out;
}

inline std::string header_bytes(std::uint64_t kind, std::uint32_t length) {
  return le_bytes(kind, 8) + le_bytes(length, 4);
}

// Serves a HandoverServer from a thread of its own until destroyed.
class ServingThread {
 public:
  explicit ServingThread(std::unique_ptr<platform::HandoverServer> server)
      : server_(std::move(server)), thread_([this] { loop(); }) {}
  ~ServingThread() {
    stop_ = true;
    thread_.join();
  }
  ServingThread(const ServingThread&) = delete;
  ServingThread& operator=(const ServingThread&) = delete;

  std::vector<platform::HandoverMessage> messages() {
    std::lock_guard lock(mutex_);
    return messages_;
  }

 private:
  void loop() {
    while (!stop_) {
      pollfd entry{server_->watch_fd(), POLLIN, 0};
      ::poll(&entry, 1, 10);
      server_->serve_ready([this](const platform::HandoverMessage& message) {
        std::lock_guard lock(mutex_);
        messages_.push_back(message);
      });
    }
  }

  std::unique_ptr<platform::HandoverServer> server_;
  std::mutex mutex_;
  std::vector<platform::HandoverMessage> messages_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

inline int connect_raw(const std::filesystem::path& path) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// A client that writes and reads raw bytes, every read bounded by test_wait_ms.
class RawClient {
 public:
  explicit RawClient(const std::filesystem::path& path) : fd_(connect_raw(path)) {}
  ~RawClient() {
    if (fd_ >= 0)
      ::close(fd_);
  }
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  bool connected() const { return fd_ >= 0; }

  bool send(const std::string& bytes) {
    return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(bytes.size());
  }

  // Up to `size` bytes; fewer when the server closed the connection or the wait ran out.
  std::string read(std::size_t size) {
    std::string bytes;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(test_wait_ms);
    while (bytes.size() < size) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pollfd entry{fd_, POLLIN, 0};
      if (left.count() <= 0 || ::poll(&entry, 1, static_cast<int>(left.count())) <= 0)
        break;
      char buffer[4096];
      ssize_t got = ::recv(fd_, buffer, std::min(sizeof buffer, size - bytes.size()), 0);
      if (got <= 0) {
        closed_ = true;
        break;
      }
      bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return bytes;
  }

  // Whether the server closes the connection (reading and discarding anything before it).
  bool sees_close() {
    while (!closed_) {
      if (read(4096).empty() && !closed_)
        return false;
    }
    return true;
  }

 private:
  int fd_;
  bool closed_ = false;
};

}  // namespace vantorelle::testing
