#include "platform/diagnostics.h"

#include <unistd.h>

#include <cerrno>
#include <string>

namespace vantorelle::platform {

void write_diagnostic(std::string_view bytes) {
  const char* data = bytes.data();
  size_t left = bytes.size();
  // One write call for the whole line; a partial write (only possible on a full pipe or a signal)
  // continues with the rest.
  while (left > 0) {
    ssize_t n = ::write(STDERR_FILENO, data, left);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return;
    }
    data += n;
    left -= static_cast<size_t>(n);
  }
}

void write_diagnostic_line(std::string_view line) {
  std::string whole;
  whole.reserve(line.size() + 1);
  whole.append(line);
  whole.push_back('\n');
  write_diagnostic(whole);
}

}  // namespace vantorelle::platform
