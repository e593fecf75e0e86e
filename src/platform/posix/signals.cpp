/*
 * Makes writes to a closed pipe fail with EPIPE instead of ending the process.
 */
#include "platform/signals.h"

#include <csignal>

namespace vantorelle::platform {

void ignore_sigpipe() {
  std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace vantorelle::platform
