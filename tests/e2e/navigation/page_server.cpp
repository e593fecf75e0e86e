/*
 * Runs the page server as a child process and keeps its output as a list of lines that tests can
 * search. The constructor reads the first line directly, as JSON with the ports; later lines
 * arrive through a watch on the default main context, so they appear only while that loop runs.
 * The list only grows, so a number from mark() keeps its meaning and separates earlier requests
 * from later ones.
 */
#include "page_server.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace vantorelle::testing {
namespace {

// Gives the line without its line ending. End of input, an error and a blank line all come back as
// an empty string, which on_output does not record.
std::string read_line(GIOChannel* channel) {
  gchar* line = nullptr;
  gsize length = 0;
  if (g_io_channel_read_line(channel, &line, &length, nullptr, nullptr) != G_IO_STATUS_NORMAL)
    return {};
  std::string text(line, length);
  g_free(line);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
    text.pop_back();
  return text;
}

}  // namespace

PageServer::PageServer(const std::string& script) {
  const gchar* argv[] = {"node", script.c_str(), nullptr};
  gint output = -1;
  GError* error = nullptr;
  // G_SPAWN_DO_NOT_REAP_CHILD leaves the child's exit status for the destructor's waitpid.
  if (!g_spawn_async_with_pipes(
          nullptr, const_cast<gchar**>(argv), nullptr,
          static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr,
          nullptr, &pid_, &input_, &output, nullptr, &error)) {
    std::string message = error->message;
    g_error_free(error);
    throw std::runtime_error("cannot start the page server: " + message);
  }
  output_ = g_io_channel_unix_new(output);
  g_io_channel_set_close_on_unref(output_, TRUE);
  const std::string first = read_line(output_);
  // With exceptions switched off, malformed text gives a value that is not an object, so it takes
  // the same error path as missing ports.
  const auto ports = nlohmann::json::parse(first, nullptr, false);
  if (!ports.is_object() || !ports.contains("a") || !ports.contains("b") || !ports.contains("hang"))
    throw std::runtime_error("the page server did not report its ports: " + first);
  port_a_ = ports["a"].get<int>();
  port_b_ = ports["b"].get<int>();
  port_hang_ = ports["hang"].get<int>();
  // Added after the ports are read, so that first line never enters lines_ and numbering starts
  // with the output that follows.
  watch_ = g_io_add_watch(output_, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP), on_output, this);
}

PageServer::~PageServer() {
  // Removed first because the watch holds a pointer to this object. It is already zero if
  // on_output saw the output end.
  if (watch_ != 0)
    g_source_remove(watch_);
  if (output_ != nullptr)
    g_io_channel_unref(output_);
  if (input_ >= 0)
    close(input_);  // the server ends when its input ends
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

gboolean PageServer::on_output(GIOChannel* channel, GIOCondition condition, gpointer self) {
  auto* server = static_cast<PageServer*>(self);
  // Input is checked before the hang-up: when both are reported, the remaining lines are still
  // read, one per call, and the watch ends on a later call without input.
  if ((condition & G_IO_IN) != 0) {
    const std::string line = read_line(channel);
    if (!line.empty())
      server->lines_.push_back(line);
    return TRUE;
  }
  // Returning FALSE destroys the source, so its number is cleared to keep the destructor from
  // removing it again.
  server->watch_ = 0;
  return FALSE;
}

std::string PageServer::url(const std::string& origin, const std::string& path) const {
  if (origin == "A")
    return "http://127.0.0.1:" + std::to_string(port_a_) + path;
  if (origin == "B")
    return "http://localhost:" + std::to_string(port_b_) + path;
  // Any name other than "A" or "B" ends up at the hanging port.
  return "http://127.0.0.1:" + std::to_string(port_hang_) + path;
}

bool PageServer::saw(const std::string& line, std::size_t from) const {
  // Also keeps the iterator below in range. With three lines stored, `from` 2 searches just the
  // last one and 3 finds nothing until another arrives. The match is on the whole line.
  if (from >= lines_.size())
    return false;
  return std::find(lines_.begin() + static_cast<std::ptrdiff_t>(from), lines_.end(), line) !=
         lines_.end();
}

}  // namespace vantorelle::testing

namespace vantorelle::testing {

std::vector<std::string> PageServer::lines_since(std::size_t from) const {
  if (from >= lines_.size())
    return {};
  return {lines_.begin() + static_cast<std::ptrdiff_t>(from), lines_.end()};
}

}  // namespace vantorelle::testing
