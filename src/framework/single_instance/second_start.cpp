/*
 * Passes this start to the copy that already runs. It polls for that copy's socket, then makes a
 * single exchange carrying the working directory and command line. Every failure ends in a warning
 * and a normal return, so the caller can go on to exit. The sleep, warn, working_directory and
 * command_line callbacks must be set, as with_defaults ensures.
 */
#include "framework/single_instance/second_start.h"

#include "framework/single_instance/handover_payload.h"

namespace vantorelle::framework::single_instance {
namespace {

std::optional<platform::HandoverConnection> find_running_copy(
    const std::filesystem::path& socket_path, const SingleInstanceOptions& options) {
  // The running copy takes its lock before it listens, so the socket may appear late. The defaults
  // allow 40 pauses of 25 ms, one second in total; errors and empty results are both looked at
  // again.
  for (int look = 0; look < options.looks; ++look) {
    auto found = platform::connect_handover(socket_path);
    if (found.ok() && found->has_value())
      return std::move(**found);
    options.sleep(options.look_interval);
  }
  return std::nullopt;
}

}  // namespace

void hand_over_second_start(const InstanceNames& names, const std::filesystem::path& runtime_dir,
                            const SingleInstanceOptions& options) {
  auto socket_path = runtime_dir / names.socket;
  auto connection = find_running_copy(socket_path, options);
  if (!connection) {
    options.warn("no running copy answers at " + socket_path.string());
    return;
  }
  platform::HandoverMessage message{
      kind_nul_separated,
      build_handover_payload(options.working_directory(), options.command_line())};
  auto answer = connection->exchange(names.greeting, message, options.exchange_limit);
  if (!answer) {
    // A reply that arrives but differs from the expected answer is only reported too.
    options.warn("handing the start over failed: " + answer.message());
  } else if (*answer != platform::handover_answer) {
    options.warn("the running copy answered " + std::to_string(*answer));
  }
}

}  // namespace vantorelle::framework::single_instance
