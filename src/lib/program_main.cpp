#include "lib/program.h"
#include "platform/self.h"
#include "platform/signals.h"
#include "platform/thread.h"

namespace vantorelle::shell {

int program_main() {
  // A service that has gone away must not end the shell through a write to its pipe.
  platform::ignore_sigpipe();
  // A fatal error on the main thread, in `run` or in a callback of the event loop, ends the program
  // with exit code 101 after its report.
  if (!platform::run_with_fault_barrier("main", run))
    platform::exit_process(101);
  platform::exit_process(0);
}

}  // namespace vantorelle::shell
