/*
 * Starts a Node script as a child process and talks to it over two pipes, one JSON document per
 * line. The constructor waits for the line that carries the port; after that each command written
 * is answered by one line, which exchange reads before returning. Replies are matched to commands
 * by order alone, so calls on one object must not overlap.
 */
#include "support/update_server.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

#include "support/command.h"

extern char** environ;

namespace vantorelle::testing {

UpdateServer::UpdateServer(const std::filesystem::path& cert, const std::filesystem::path& key) {
  int in[2], out[2];
  // Close-on-exec, so that no other child keeps this server's input open.
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The duplicates on 0 and 1 do not inherit close-on-exec, so they survive into the child while
  // the original descriptors close there.
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);

  std::vector<std::string> args = {
      "node", fixture_path("update_server.cjs"), "--cert", cert.string(), "--key", key.string()};
  // These pointers lead into the strings of args, which must stay unchanged until the spawn call
  // returns.
  std::vector<char*> argv;
  for (auto& a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  const int rc = posix_spawnp(&pid_, "node", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent gives up the child's ends. If it kept the write end of the output pipe, a read
  // would never see end of file after the server exits.
  close(in[0]);
  close(out[1]);
  to_server_ = in[1];
  from_server_ = out[0];
  if (rc != 0)
    throw std::runtime_error("cannot start node");
  port_ = nlohmann::json::parse(read_line()).at("port").get<int>();
}

UpdateServer::~UpdateServer() {
  // Closing its input ends the server; it drops every connection on the way.
  close(to_server_);
  int status = 0;
  // Waiting must come after the input is closed, since the server runs until then; the wait also
  // reaps the child.
  waitpid(pid_, &status, 0);
  close(from_server_);
}

std::string UpdateServer::url(const std::string& path) const {
  return "https://127.0.0.1:" + std::to_string(port_) + path;
}

void UpdateServer::route(const std::string& path, nlohmann::json behaviour) {
  // The parameter is a copy, so adding the command's own members leaves the caller's object alone.
  behaviour["op"] = "route";
  behaviour["path"] = path;
  const auto reply = exchange(behaviour);
  if (!reply.contains("ok"))
    throw std::runtime_error("route refused: " + reply.dump());
}

nlohmann::json UpdateServer::requests(const std::string& path) {
  return exchange({{"op", "requests"}, {"path", path}}).at("requests");
}

int UpdateServer::tls_errors() {
  return exchange({{"op", "tls_errors"}}).at("tls_errors").get<int>();
}

nlohmann::json UpdateServer::exchange(const nlohmann::json& command) {
  // A compact dump escapes line breaks inside strings, so the added newline is the only one and
  // marks the end of the command.
  const std::string line = command.dump() + "\n";
  std::size_t written = 0;
  while (written < line.size()) {
    const ssize_t n = write(to_server_, line.data() + written, line.size() - written);
    if (n <= 0)
      throw std::runtime_error("cannot write to the server");
    // A pipe may take only part of the line, so the loop goes on from what was accepted.
    written += static_cast<std::size_t>(n);
  }
  return nlohmann::json::parse(read_line());
}

std::string UpdateServer::read_line() {
  while (true) {
    const auto end = buffered_.find('\n');
    if (end != std::string::npos) {
      std::string line = buffered_.substr(0, end);
      // Bytes after the newline stay buffered for the next call, as one read can bring more than
      // one line.
      buffered_.erase(0, end + 1);
      return line;
    }
    char chunk[4096];
    const ssize_t n = read(from_server_, chunk, sizeof chunk);
    if (n <= 0)
      throw std::runtime_error("the test server ended");
    buffered_.append(chunk, static_cast<std::size_t>(n));
  }
}

}  // namespace vantorelle::testing
