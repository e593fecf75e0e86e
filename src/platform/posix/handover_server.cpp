/*
 * Accepts connections on a Unix-domain socket and passes complete messages to a handler, in short
 * turns that fit into a main loop. The caller watches `watch_fd()`, an epoll descriptor that turns
 * readable when the listener, the timer or a connection needs work, and then calls
 * `serve_ready()`. A connection is sent the greeting, read as header and then payload, answered
 * once the handler has returned, and then read for its next header. `State` keeps the connections
 * by descriptor, and a single timer stands for the earliest of their deadlines and the end of an
 * accept pause.
 */
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/timerfd.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <optional>

#include "platform/handover_socket.h"
#include "platform/posix/errno_text.h"
#include "platform/posix/handover_wire.h"
#include "platform/posix/unique_fd.h"
#include "platform/posix/unix_address.h"

namespace vantorelle::platform {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int listen_backlog = 64;
constexpr int events_per_turn = 32;
constexpr int accepts_per_turn = 64;
// Bytes read from one connection per turn, so one busy peer cannot hold the main loop.
constexpr std::size_t read_budget_per_turn = 64 * 1024;
// Out of descriptors, the listening socket stays readable; it rests this long instead of spinning.
constexpr std::chrono::milliseconds accept_pause{100};

// One peer and the progress of its current message. `inbound` collects header bytes while
// `in_payload` is false and payload bytes afterwards; `kind` and `length` describe the current
// message once it is true.
struct Connection {
  posix::UniqueFd fd;
  std::uint64_t serial = 0;  // accept order: the lowest is the oldest
  bool in_payload = false;   // false: reading the header
  std::uint64_t kind = 0;
  std::uint32_t length = 0;
  std::string inbound;
  std::string outbound;  // greeting or answer not yet written
  // Set on accept and again after each answer, but not on partial reads, so a peer that trickles
  // bytes gains no time.
  Clock::time_point deadline;
};

}  // namespace

struct HandoverServer::State {
  std::filesystem::path path;
  // Device and inode identify the socket file this server bound; `close_all()` compares them
  // before it unlinks.
  dev_t device = 0;
  ino_t inode = 0;
  std::string greeting;
  HandoverLimits limits;
  posix::UniqueFd epoll;
  posix::UniqueFd listener;
  posix::UniqueFd timer;
  std::map<int, Connection> connections;
  // Descriptors are reused, so their numbers say nothing about age; this counter does.
  std::uint64_t next_serial = 0;
  std::optional<Clock::time_point> accepting_again;  // set while the listener rests
  bool closed = false;

  void accept_pending();
  void watch_listener(bool watch);
  void resume_accepting();
  void serve_connection(int fd, std::uint32_t events, const HandoverHandler& handler);
  bool read_some(Connection& connection);
  void complete_message(int fd, const HandoverHandler& handler);
  void flush(Connection& connection);
  void update_interest(const Connection& connection);
  void drop(int fd);
  void drop_oldest();
  void drop_expired();
  void arm_timer();
  void close_all();
};

namespace {

// The kernel supplies the credentials, so the peer has no say in them. A failed lookup counts as a
// different user.
bool same_user(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0)
    return false;
  return peer.uid == ::geteuid();
}

// An expired timer stays readable until its count is read. The descriptor is non-blocking, so the
// loop ends with EAGAIN.
void drain_timer(int fd) {
  std::uint64_t expirations = 0;
  while (::read(fd, &expirations, sizeof expirations) > 0) {
  }
}

}  // namespace

// Peers beyond the limit for one turn stay in the backlog, and the level-triggered epoll reports
// the listener again next turn.
void HandoverServer::State::accept_pending() {
  for (int i = 0; i < accepts_per_turn; ++i) {
    int raw = ::accept4(listener.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (raw < 0) {
      if (errno == EINTR || errno == ECONNABORTED)
        continue;
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
        // The listener leaves the epoll set here, and `resume_accepting()` puts it back.
        // `arm_timer()` takes `accepting_again` into account, so the pause ends even if no peer
        // stirs.
        watch_listener(false);
        accepting_again = Clock::now() + accept_pause;
      }
      return;  // EAGAIN: nothing more waits
    }
    posix::UniqueFd fd(raw);
    if (!same_user(raw))
      continue;  // closed unanswered
    // Room is made before the insert: with a cap of 8 and 8 open, the lowest serial goes and the
    // newcomer brings the count back to 8.
    if (connections.size() >= limits.max_connections)
      drop_oldest();

    Connection connection;
    connection.fd = std::move(fd);
    connection.serial = next_serial++;
    connection.outbound = greeting + "\n";
    connection.deadline = Clock::now() + limits.idle_timeout;
    epoll_event event{};
    // The greeting is still unwritten, so writability comes first; `flush()` switches to EPOLLIN
    // once everything is out.
    event.events = EPOLLOUT;
    event.data.fd = raw;
    // On failure `connection` goes out of scope and its descriptor is closed with it.
    if (::epoll_ctl(epoll.get(), EPOLL_CTL_ADD, raw, &event) != 0)
      continue;
    auto [place, inserted] = connections.emplace(raw, std::move(connection));
    (void)inserted;
    // The entry must be in the map by now, because `flush()` may drop it by descriptor. That would
    // invalidate `place`, so nothing uses it afterwards.
    flush(place->second);
  }
}

void HandoverServer::State::watch_listener(bool watch) {
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.fd = listener.get();
  ::epoll_ctl(epoll.get(), watch ? EPOLL_CTL_ADD : EPOLL_CTL_DEL, listener.get(), &event);
}

void HandoverServer::State::resume_accepting() {
  if (accepting_again && *accepting_again <= Clock::now()) {
    accepting_again.reset();
    watch_listener(true);
  }
}

void HandoverServer::State::serve_connection(int fd, std::uint32_t events,
                                             const HandoverHandler& handler) {
  auto found = connections.find(fd);
  if (found == connections.end())
    return;  // dropped earlier in this turn
  Connection& connection = found->second;
  if (!connection.outbound.empty()) {
    // Unsent output is pointless once the peer has hung up. With nothing to send, the same events
    // lead to a read instead, so a message sent just before the close can still be handled.
    if ((events & (EPOLLERR | EPOLLHUP)) != 0) {
      drop(fd);
      return;
    }
    flush(connection);
    return;
  }
  if (!read_some(connection)) {
    drop(fd);
    return;
  }
  // A payload of length 0 is complete right after its header, with `inbound` empty.
  if (connection.in_payload && connection.inbound.size() == connection.length) {
    complete_message(fd, handler);
  }
}

// Reads what is there, up to the end of the current header or payload. False when the connection
// must go: the peer closed it, it failed, or it announced a payload over the cap.
bool HandoverServer::State::read_some(Connection& connection) {
  std::size_t budget = read_budget_per_turn;
  char buffer[16 * 1024];
  while (budget > 0) {
    std::size_t goal = connection.in_payload ? connection.length : handover_header_size;
    // Stops at the end of the current header or payload, so a following message stays in the
    // socket. With 30,000 of 40,000 payload bytes read and a fresh budget, this asks for 10,000,
    // less than the 16,384 of the buffer.
    std::size_t want = std::min({goal - connection.inbound.size(), sizeof buffer, budget});
    if (want == 0)
      return true;  // a whole payload waits for its handler
    ssize_t got = ::recv(connection.fd.get(), buffer, want, 0);
    if (got == 0)
      return false;
    if (got < 0) {
      if (errno == EINTR)
        continue;
      // Nothing more to read yet; what has arrived stays in `inbound`, and the next event carries
      // on from there.
      return errno == EAGAIN || errno == EWOULDBLOCK;
    }
    connection.inbound.append(buffer, static_cast<std::size_t>(got));
    budget -= static_cast<std::size_t>(got);
    if (!connection.in_payload && connection.inbound.size() == handover_header_size) {
      connection.kind = posix::read_le(connection.inbound, 0, 8);
      connection.length = static_cast<std::uint32_t>(posix::read_le(connection.inbound, 8, 4));
      // Tested before any payload is read, so `inbound` cannot grow past the cap.
      if (connection.length > limits.max_payload)
        return false;
      connection.in_payload = true;
      // The payload must start at offset 0, because completeness is judged by comparing the size
      // of `inbound` with `length`.
      connection.inbound.clear();
    }
  }
  // The budget is spent. Unread bytes keep the socket readable, so the next turn goes on.
  return true;
}

// Moves the message out of the connection before the handler runs, since closing the server
// destroys the connections. The reference ends with the inner scope for the same reason, and the
// entry is looked up anew afterwards.
void HandoverServer::State::complete_message(int fd, const HandoverHandler& handler) {
  HandoverMessage message;
  {
    Connection& connection = connections.at(fd);
    message.kind = connection.kind;
    message.payload = std::move(connection.inbound);
    // A moved-from string has unspecified contents, and the next header needs an empty one.
    connection.inbound.clear();
    connection.in_payload = false;
  }
  handler(message);
  // The handler may have closed the server.
  auto found = connections.find(fd);
  if (closed || found == connections.end())
    return;
  Connection& connection = found->second;
  posix::append_le(connection.outbound, handover_answer, 8);
  connection.deadline = Clock::now() + limits.idle_timeout;
  flush(connection);
}

// Writes until `outbound` is empty or the socket is full, then sets what epoll waits for. A failed
// send drops the connection, so callers must not use their reference after this returns.
void HandoverServer::State::flush(Connection& connection) {
  while (!connection.outbound.empty()) {
    ssize_t sent = ::send(connection.fd.get(), connection.outbound.data(),
                          connection.outbound.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0) {
      if (errno == EINTR)
        continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK)
        break;
      drop(connection.fd.get());
      return;
    }
    connection.outbound.erase(0, static_cast<std::size_t>(sent));
  }
  update_interest(connection);
}

// One message at a time: while a greeting or an answer is unwritten the connection is not read.
void HandoverServer::State::update_interest(const Connection& connection) {
  epoll_event event{};
  event.events = connection.outbound.empty() ? EPOLLIN : EPOLLOUT;
  event.data.fd = connection.fd.get();
  ::epoll_ctl(epoll.get(), EPOLL_CTL_MOD, connection.fd.get(), &event);
}

void HandoverServer::State::drop(int fd) {
  ::epoll_ctl(epoll.get(), EPOLL_CTL_DEL, fd, nullptr);
  // Erasing the entry closes the descriptor, so the epoll removal above has to come first.
  connections.erase(fd);
}

void HandoverServer::State::drop_oldest() {
  auto oldest = std::min_element(connections.begin(), connections.end(), [](auto& a, auto& b) {
    return a.second.serial < b.second.serial;
  });
  if (oldest != connections.end())
    drop(oldest->first);
}

void HandoverServer::State::drop_expired() {
  auto now = Clock::now();
  for (auto it = connections.begin(); it != connections.end();) {
    int fd = it->first;
    bool expired = it->second.deadline <= now;
    // Moves on before `drop()` erases the entry, which would invalidate `it`; iterators to other
    // map entries stay valid.
    ++it;
    if (expired)
      drop(fd);
  }
}

// Arms a single shot for the earliest pending moment. With no connection and no accept pause
// `when` stays zero, which disarms the timer.
void HandoverServer::State::arm_timer() {
  std::optional<Clock::time_point> earliest = accepting_again;
  for (const auto& entry : connections) {
    if (!earliest || entry.second.deadline < *earliest)
      earliest = entry.second.deadline;
  }
  itimerspec when{};
  if (earliest) {
    auto wait = std::chrono::duration_cast<std::chrono::nanoseconds>(*earliest - Clock::now());
    // Zero would disarm the timer; an overdue deadline fires at once instead.
    auto ns = std::max<std::int64_t>(wait.count(), 1);
    // tv_nsec must stay below one second: a wait of 1,500,000,000 ns becomes 1 s and 500,000,000
    // ns.
    when.it_value.tv_sec = static_cast<time_t>(ns / 1000000000);
    when.it_value.tv_nsec = static_cast<long>(ns % 1000000000);
  }
  ::timerfd_settime(timer.get(), 0, &when, nullptr);
}

void HandoverServer::State::close_all() {
  if (closed)
    return;
  closed = true;
  // Only the file this server bound: never a socket another copy made after it.
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0 && info.st_dev == device && info.st_ino == inode) {
    ::unlink(path.c_str());
  }
  connections.clear();
  listener.reset();
  timer.reset();
  epoll.reset();
}

support::Result<std::unique_ptr<HandoverServer>> HandoverServer::listen(
    const std::filesystem::path& socket_path, std::string greeting, HandoverLimits limits) {
  auto address = posix::unix_address(socket_path);
  if (!address)
    return support::Error{"socket path too long: " + socket_path.string()};
  // Reads errno when called, so the error is built before any cleanup that could change errno.
  auto fail = [&socket_path](const char* what) {
    return support::Error{std::string(what) + " " + socket_path.string() + ": " +
                          posix::errno_text(errno)};
  };

  // bind refuses a path that exists, even a socket nobody listens on any more, so a leftover has
  // to go first. lstat looks at a symbolic link itself, not at its target.
  struct stat existing {};
  if (::lstat(socket_path.c_str(), &existing) == 0) {
    if (S_ISDIR(existing.st_mode)) {
      return support::Error{"a folder stands where the socket goes: " + socket_path.string()};
    }
    if (::unlink(socket_path.c_str()) != 0)
      return fail("cannot remove the stale");
  }

  auto state = std::make_unique<State>();
  state->path = socket_path;
  state->greeting = std::move(greeting);
  state->limits = limits;
  state->listener =
      posix::UniqueFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!state->listener.valid())
    return fail("cannot make a socket for");
  if (::bind(state->listener.get(), reinterpret_cast<const sockaddr*>(&*address),
             sizeof *address) != 0) {
    return fail("cannot bind");
  }
  // No peer can connect before listen(), so tightening the mode here leaves no window.
  if (::chmod(socket_path.c_str(), 0600) != 0 || ::lstat(socket_path.c_str(), &existing) != 0) {
    auto error = fail("cannot secure");
    ::unlink(socket_path.c_str());
    return error;
  }
  state->device = existing.st_dev;
  state->inode = existing.st_ino;
  if (::listen(state->listener.get(), listen_backlog) != 0) {
    auto error = fail("cannot listen on");
    ::unlink(socket_path.c_str());
    return error;
  }

  state->epoll = posix::UniqueFd(::epoll_create1(EPOLL_CLOEXEC));
  state->timer = posix::UniqueFd(::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC));
  bool watched = state->epoll.valid() && state->timer.valid();
  for (int fd : {state->listener.get(), state->timer.get()}) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = fd;
    watched = watched && ::epoll_ctl(state->epoll.get(), EPOLL_CTL_ADD, fd, &event) == 0;
  }
  if (!watched) {
    auto error = fail("cannot watch");
    // Also unlinks the socket file, whose device and inode are known by now.
    state->close_all();
    return error;
  }
  return std::unique_ptr<HandoverServer>(new HandoverServer(std::move(state)));
}

HandoverServer::HandoverServer(std::unique_ptr<State> state) : state_(std::move(state)) {}

HandoverServer::~HandoverServer() {
  close();
}

int HandoverServer::watch_fd() const {
  // An epoll descriptor can itself be polled, so one entry in the caller's loop covers all sockets
  // and the timer. `close()` gives it up, so it has to be out of that loop by then.
  return state_->epoll.get();
}

void HandoverServer::serve_ready(const HandoverHandler& handler) {
  if (state_->closed)
    return;
  epoll_event events[events_per_turn];
  // The timeout of 0 keeps this from blocking. On failure the count is -1: the loop is skipped,
  // but deadlines are still handled.
  int count = ::epoll_wait(state_->epoll.get(), events, events_per_turn, 0);
  for (int i = 0; i < count && !state_->closed; ++i) {
    int fd = events[i].data.fd;
    if (fd == state_->listener.get()) {
      state_->accept_pending();
    } else if (fd == state_->timer.get()) {
      drain_timer(fd);
    } else {
      state_->serve_connection(fd, events[i].events, handler);
    }
  }
  if (state_->closed)
    return;
  // After the reads: a peer whose bytes arrived while the loop was busy still gets its turn.
  state_->drop_expired();
  state_->resume_accepting();
  // Comes last, because serving, dropping and resuming all change which moment is the earliest.
  state_->arm_timer();
}

void HandoverServer::close() {
  if (state_)
    state_->close_all();
}

bool HandoverServer::closed() const {
  return state_->closed;
}

std::size_t HandoverServer::connection_count() const {
  return state_->connections.size();
}

}  // namespace vantorelle::platform
