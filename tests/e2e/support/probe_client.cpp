/*
 * Sends one line over a Unix socket and reads one line back, with a new connection for each
 * expression; probe_until repeats this with 50 ms pauses until the answer matches.
 */
#include "probe_client.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <thread>

namespace vantorelle::testing {

std::optional<std::string> probe(const std::string& socket_path, const std::string& expression) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  socket_path.copy(address.sun_path, sizeof address.sun_path - 1);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return std::nullopt;
  }
  // A probe that accepts the request but stays silent ends the read after 10 seconds, and whatever
  // has arrived by then, possibly nothing, is the answer.
  timeval timeout{10, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  std::string request = expression + "\n";
  if (::write(fd, request.data(), request.size()) != static_cast<ssize_t>(request.size())) {
    ::close(fd);
    return std::nullopt;
  }
  std::string answer;
  char c;
  while (::read(fd, &c, 1) == 1 && c != '\n')
    answer.push_back(c);
  ::close(fd);
  return answer;
}

std::string probe_until(const std::string& socket_path, const std::string& expression,
                        const std::string& expected, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  std::string last = "(no answer)";
  while (std::chrono::steady_clock::now() < deadline) {
    // A probe that is not listening yet only costs another round, and the last real answer is kept
    // for the failure message.
    if (auto answer = probe(socket_path, expression)) {
      last = *answer;
      if (last == expected)
        return last;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return last;
}

}  // namespace vantorelle::testing
