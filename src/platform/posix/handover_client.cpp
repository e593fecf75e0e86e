/*
 * Connects to the socket of a running copy, checks its greeting, sends one message and returns the
 * 8-byte answer. `connect_handover()` yields a connection, an empty optional when no copy can take
 * one right now, or an error. `exchange()` fixes one deadline and passes it to `read_exactly()`
 * and `write_all()`, which try the socket first and turn to `wait_for()` when it would block. A
 * connection owns its descriptor, and -1 means it has none.
 */
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/handover_socket.h"
#include "platform/posix/errno_text.h"
#include "platform/posix/handover_wire.h"
#include "platform/posix/unique_fd.h"
#include "platform/posix/unix_address.h"

namespace vantorelle::platform {
namespace {

using Clock = std::chrono::steady_clock;

// Waits until `fd` is ready for `events` or the deadline has passed.
support::Result<void> wait_for(int fd, short events, Clock::time_point deadline,
                               std::chrono::milliseconds limit) {
  for (;;) {
    // Rounded up: with 0.4 ms left, truncation would give 0 and report the timeout early, while
    // this lets poll wait 1 ms more.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      return support::Error{"no answer within " + std::to_string(limit.count()) + " ms"};
    }
    pollfd entry{fd, events, 0};
    int ready = ::poll(&entry, 1, static_cast<int>(left.count()));
    // Also reached on a hang-up or socket error; the caller's next recv or send then reports it.
    if (ready > 0)
      return {};
    // A timeout or EINTR goes round again, where the time left is worked out afresh.
    if (ready < 0 && errno != EINTR)
      return support::Error{"poll: " + posix::errno_text(errno)};
  }
}

support::Result<std::string> read_exactly(int fd, std::size_t size, Clock::time_point deadline,
                                          std::chrono::milliseconds limit) {
  std::string bytes;
  char buffer[256];
  while (bytes.size() < size) {
    // Asks for no more than is missing, so bytes that follow the expected ones stay in the socket
    // for the next read.
    ssize_t got = ::recv(fd, buffer, std::min(sizeof buffer, size - bytes.size()), MSG_DONTWAIT);
    if (got > 0) {
      bytes.append(buffer, static_cast<std::size_t>(got));
      continue;
    }
    if (got == 0)
      return support::Error{"the running copy closed the connection"};
    if (errno == EINTR)
      continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      return support::Error{"recv: " + posix::errno_text(errno)};
    }
    if (auto ready = wait_for(fd, POLLIN, deadline, limit); !ready)
      return ready.error();
  }
  return bytes;
}

support::Result<void> write_all(int fd, std::string_view bytes, Clock::time_point deadline,
                                std::chrono::milliseconds limit) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a vanished peer into an EPIPE error; without it SIGPIPE could end the
    // process.
    ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent >= 0) {
      bytes.remove_prefix(static_cast<std::size_t>(sent));
      continue;
    }
    if (errno == EINTR)
      continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      return support::Error{"send: " + posix::errno_text(errno)};
    }
    if (auto ready = wait_for(fd, POLLOUT, deadline, limit); !ready)
      return ready.error();
  }
  return {};
}

}  // namespace

HandoverConnection::~HandoverConnection() {
  if (fd_ >= 0)
    ::close(fd_);
}

HandoverConnection::HandoverConnection(HandoverConnection&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)) {}

HandoverConnection& HandoverConnection::operator=(HandoverConnection&& other) noexcept {
  // On self-assignment the close below would hit the very descriptor that is to be kept.
  if (this != &other) {
    if (fd_ >= 0)
      ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

support::Result<std::uint64_t> HandoverConnection::exchange(std::string_view greeting,
                                                            const HandoverMessage& message,
                                                            std::chrono::milliseconds limit) {
  // One deadline covers all three steps: with a limit of 500 ms, a greeting that takes 300 ms
  // leaves 200 ms for the message and the answer.
  auto deadline = Clock::now() + limit;
  // The newline marks the end of the greeting: if "ab" is expected and the peer sends "abc\n", the
  // three bytes read are "abc", which differ from "ab\n".
  std::string expected = std::string(greeting) + "\n";
  auto title = read_exactly(fd_, expected.size(), deadline, limit);
  if (!title)
    return title.error();
  if (*title != expected)
    return support::Error{"the socket's greeting is not the expected one"};
  if (auto sent = write_all(fd_, encode_handover_message(message), deadline, limit); !sent) {
    return sent.error();
  }
  auto answer = read_exactly(fd_, 8, deadline, limit);
  if (!answer)
    return answer.error();
  return posix::read_le(*answer, 0, 8);
}

support::Result<std::optional<HandoverConnection>> connect_handover(
    const std::filesystem::path& socket_path) {
  auto address = posix::unix_address(socket_path);
  if (!address)
    return support::Error{"socket path too long: " + socket_path.string()};
  posix::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!fd.valid())
    return support::Error{"socket: " + posix::errno_text(errno)};
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0) {
    // `release()` hands the descriptor over; otherwise `fd` would close it on return.
    return std::optional<HandoverConnection>(HandoverConnection(fd.release()));
  }
  switch (errno) {
    case ENOENT:        // no running copy yet
    case ECONNREFUSED:  // a socket file left by a copy that has gone
    case EAGAIN:        // the running copy's backlog is full right now
    case EINTR:
      return std::optional<HandoverConnection>();
    default:
      return support::Error{"connect " + socket_path.string() + ": " + posix::errno_text(errno)};
  }
}

}  // namespace vantorelle::platform
