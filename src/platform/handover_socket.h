#pragma once
// The hand-over channel between two copies of the program: a Unix stream socket in the runtime
// folder.
//
// Wire format: on connect the server sends its greeting, the title bytes followed by one line feed
// (0x0A). A message is the kind (u64, little-endian), the payload length (u32, little-endian) and
// the payload; the server answers each message with 1 (u64, little-endian) after its handler has
// run. A connection may carry further messages after an answer.
//
// The server never blocks: its sockets are non-blocking, each connection is a small state machine,
// and everything it watches (listening socket, connections, an idle timer) is behind one descriptor
// for the event loop. It answers only peers of its own user, drops a message whose length is over
// the cap (and its connection) without calling the handler, drops connections that make no message
// within the idle time, and keeps at most a fixed number of connections, dropping the oldest to
// make room.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "support/core/result.h"

namespace vantorelle::platform {

inline constexpr std::uint64_t handover_answer = 1;
inline constexpr std::size_t handover_header_size = 12;

struct HandoverMessage {
  std::uint64_t kind = 0;
  std::string payload;
};

struct HandoverLimits {
  std::uint32_t max_payload = 1024 * 1024;
  std::size_t max_connections = 16;
  // A connection has this long from its accept, or from its last answer, to complete a message.
  std::chrono::milliseconds idle_timeout{5000};
};

using HandoverHandler = std::function<void(const HandoverMessage&)>;

class HandoverServer {
 public:
  // Binds a new socket at `socket_path`, replacing a file left there (the caller holds the instance
  // lock, so whatever is there is stale), mode 0600.
  static support::Result<std::unique_ptr<HandoverServer>> listen(
      const std::filesystem::path& socket_path, std::string greeting, HandoverLimits limits = {});

  ~HandoverServer();
  HandoverServer(const HandoverServer&) = delete;
  HandoverServer& operator=(const HandoverServer&) = delete;

  // Readable whenever `serve_ready` has work; the event loop watches only this descriptor.
  int watch_fd() const;

  // Does whatever is ready now without waiting: accepts, reads, writes, drops idle connections.
  // Each complete message goes to `handler` on this thread before its answer is queued.
  void serve_ready(const HandoverHandler& handler);

  // Removes the socket file (when it is still the one this server bound) and closes every
  // descriptor. Safe to call more than once.
  void close();
  bool closed() const;

  std::size_t connection_count() const;

 private:
  struct State;
  explicit HandoverServer(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// One connection to a running copy, made by a starting copy.
class HandoverConnection {
 public:
  ~HandoverConnection();
  HandoverConnection(HandoverConnection&& other) noexcept;
  HandoverConnection& operator=(HandoverConnection&& other) noexcept;
  HandoverConnection(const HandoverConnection&) = delete;
  HandoverConnection& operator=(const HandoverConnection&) = delete;

  // Reads and checks the greeting, sends one message and reads the answer, all within `limit`.
  // Gives the answer's value.
  support::Result<std::uint64_t> exchange(std::string_view greeting, const HandoverMessage& message,
                                          std::chrono::milliseconds limit);

 private:
  friend support::Result<std::optional<HandoverConnection>> connect_handover(
      const std::filesystem::path& socket_path);
  explicit HandoverConnection(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// Connects without waiting. Nothing when no copy listens at `socket_path` (no file, a stale file,
// or a backlog that is full right now); an error for any other failure.
support::Result<std::optional<HandoverConnection>> connect_handover(
    const std::filesystem::path& socket_path);

// The bytes of a message on the wire: header then payload.
std::string encode_handover_message(const HandoverMessage& message);

}  // namespace vantorelle::platform
