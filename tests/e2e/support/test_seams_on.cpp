// The test-only executable's seams: faults to inject come from VANTORELLE_TEST_FAULTS (a
// comma-separated list of names), and a page probe listens on the Unix socket named by
// VANTORELLE_TEST_PROBE.
//
// The probe answers one request per connection: the client sends a JavaScript expression on one
// line; the probe evaluates it in the window "main" and answers one line, the result as JSON or
// "error: <message>". A line that begins with "bridge-world:" is evaluated, without that prefix, in
// the page-to-host bridge's isolated world instead of the page's own.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "framework/plugin.h"
#include "lib/test_seams.h"
#include "support/core/fault_switch.h"

namespace vantorelle::support {

bool fault_requested(std::string_view name) {
  const char* faults = std::getenv("VANTORELLE_TEST_FAULTS");
  if (faults == nullptr)
    return false;
  std::string_view list(faults);
  while (!list.empty()) {
    auto comma = list.find(',');
    if (list.substr(0, comma) == name)
      return true;
    if (comma == std::string_view::npos)
      break;
    list.remove_prefix(comma + 1);
  }
  return false;
}

}  // namespace vantorelle::support

namespace vantorelle::shell {
namespace {

void write_all(int fd, std::string text) {
  text.push_back('\n');
  std::string_view rest(text);
  while (!rest.empty()) {
    ssize_t n = ::write(fd, rest.data(), rest.size());
    if (n <= 0)
      return;
    rest.remove_prefix(static_cast<size_t>(n));
  }
}

bool answer_one(const framework::ApplicationHandle& app, int listener) {
  int client = ::accept(listener, nullptr, nullptr);
  if (client < 0)
    return true;
  std::string request;
  char c;
  while (::read(client, &c, 1) == 1 && c != '\n')
    request.push_back(c);
  auto window = app.get_window("main");
  if (!window) {
    write_all(client, "error: no window");
    ::close(client);
    return true;
  }
  auto answer = [client](support::Result<std::string> result) {
    write_all(client, result ? *result : "error: " + result.message());
    ::close(client);
  };
  constexpr std::string_view bridge_world = "bridge-world:";
  if (request.starts_with(bridge_world)) {
    window->evaluate_in_bridge_world(request.substr(bridge_world.size()), answer);
  } else {
    window->evaluate(request, answer);
  }
  return true;
}

framework::Plugin probe_plugin(std::string path) {
  framework::Plugin plugin;
  plugin.name = "test-probe";
  plugin.setup = [path](const framework::ApplicationHandle& app) -> support::Result<void> {
    int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
      return support::Error{"probe path too long"};
    path.copy(address.sun_path, path.size());
    ::unlink(path.c_str());
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 8) != 0) {
      return support::Error{"probe socket failed"};
    }
    app.watch_readable(listener, [app, listener] { return answer_one(app, listener); });
    return {};
  };
  return plugin;
}

}  // namespace

void add_test_plugins(framework::Builder& builder) {
  if (const char* path = std::getenv("VANTORELLE_TEST_PROBE"))
    builder.plugin(probe_plugin(path));
}

}  // namespace vantorelle::shell
