#include "platform/random_bytes.h"

#include <sys/random.h>

#include <cerrno>
#include <string>

#include "platform/posix/errno_text.h"

namespace vantorelle::platform {

support::Result<void> fill_random_bytes(std::span<std::uint8_t> out) {
  std::size_t filled = 0;
  while (filled < out.size()) {
    // getrandom blocks only until the kernel's pool is first initialised, then never again.
    ssize_t got = ::getrandom(out.data() + filled, out.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR)
        continue;
      return support::Error{"cannot read random bytes: " + posix::errno_text(errno)};
    }
    filled += static_cast<std::size_t>(got);
  }
  return {};
}

}  // namespace vantorelle::platform
