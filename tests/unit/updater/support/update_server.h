#pragma once
// The scriptable HTTPS test server (tests/fixtures/updater/update_server.cjs) as a child process:
// routes are set and received requests read over its standard streams.

#include <sys/types.h>

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

namespace vantorelle::testing {

class UpdateServer {
 public:
  UpdateServer(const std::filesystem::path& cert, const std::filesystem::path& key);
  ~UpdateServer();
  UpdateServer(const UpdateServer&) = delete;
  UpdateServer& operator=(const UpdateServer&) = delete;

  int port() const { return port_; }
  // "https://127.0.0.1:<port><path>"
  std::string url(const std::string& path) const;

  // Sets the behaviour of `path` (see the script for the members).
  void route(const std::string& path, nlohmann::json behaviour);
  // The requests received for `path`: [{"method":..., "headers":{...}}, ...].
  nlohmann::json requests(const std::string& path);
  // How many TLS handshakes with the server have failed.
  int tls_errors();

 private:
  nlohmann::json exchange(const nlohmann::json& command);
  std::string read_line();

  pid_t pid_ = -1;
  int to_server_ = -1;
  int from_server_ = -1;
  std::string buffered_;
  int port_ = 0;
};

}  // namespace vantorelle::testing
