#pragma once
// The single-instance plug-in: only one copy of the program runs per user session. Add it first:
// its check runs while the application is built, before any window exists and before later
// plug-ins.
//
// The first copy takes the lock "<identifier>-sim" in the user's runtime folder and serves the
// socket
// "<identifier>-sic" there from the main loop. A later copy looks for that socket (40 looks, 25 ms
// apart), hands over its working directory and command line, runs the exit clean-up and ends with
// exit code 0 whatever happened; it shows no window. The first copy calls the callback on its main
// thread for every hand-over. Its exit clean-up removes the socket, then releases the lock.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "framework/application_handle.h"
#include "framework/plugin.h"
#include "platform/handover_socket.h"

namespace vantorelle::framework {

using SecondInstanceCallback =
    std::function<void(const ApplicationHandle&, std::vector<std::string> args, std::string cwd)>;

// Seams for tests; the defaults are what the program uses.
struct SingleInstanceOptions {
  int looks = 40;
  std::chrono::milliseconds look_interval{25};
  // Bounds the whole exchange with the running copy; it is not retried.
  std::chrono::milliseconds exchange_limit{10000};
  // Where the lock and the socket live; the user's runtime folder when unset.
  std::optional<std::filesystem::path> runtime_dir;
  platform::HandoverLimits limits;
  std::function<void(std::chrono::milliseconds)> sleep;    // default: this thread sleeps
  std::function<std::string()> working_directory;          // default: the process's, or empty
  std::function<std::vector<std::string>()> command_line;  // default: the process's own
  // Warnings of the check. The framework's diagnostics go nowhere, so by default neither do these.
  std::function<void(const std::string&)> warn;
};

inline constexpr const char* single_instance_plugin_name = "single-instance";

Plugin make_single_instance_plugin(SecondInstanceCallback callback);
Plugin make_single_instance_plugin(SecondInstanceCallback callback, SingleInstanceOptions options);

}  // namespace vantorelle::framework
