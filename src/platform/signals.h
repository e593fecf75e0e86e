#pragma once

namespace vantorelle::platform {

// Writes to a pipe whose reader has gone fail with an error instead of ending the process.
void ignore_sigpipe();

}  // namespace vantorelle::platform
