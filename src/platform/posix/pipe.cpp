/*
 * Creates pipes and writes to them, with each descriptor owned by one movable object that closes
 * it. A handle of -1 means nothing is owned, and moving or releasing leaves that value behind so
 * no descriptor is closed twice. Writes block until every byte is accepted or an error other than
 * an interruption occurs.
 */
#include "platform/pipe.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "platform/posix/errno_text.h"

namespace vantorelle::platform {

PipeEnd::~PipeEnd() {
  reset();
}

PipeEnd::PipeEnd(PipeEnd&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

PipeEnd& PipeEnd::operator=(PipeEnd&& other) noexcept {
  if (this != &other) {
    reset();
    handle_ = std::exchange(other.handle_, -1);
  }
  return *this;
}

int PipeEnd::release() {
  return std::exchange(handle_, -1);
}

void PipeEnd::reset() {
  // close(2) frees the descriptor even when it reports EINTR; retrying could close another one.
  if (handle_ >= 0)
    ::close(std::exchange(handle_, -1));
}

support::Result<Pipe> create_pipe() {
  int ends[2];
  // O_CLOEXEC is set in the same call, leaving no moment when another thread could start a program
  // that inherits the ends.
  if (::pipe2(ends, O_CLOEXEC) != 0)
    return support::Error{posix::errno_text(errno)};
  return Pipe{PipeEnd(ends[0]), PipeEnd(ends[1])};
}

support::Result<void> write_all(const PipeEnd& end, std::string_view bytes) {
  while (!bytes.empty()) {
    const auto written = ::write(end.native_handle(), bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR)
        continue;
      return support::Error{posix::errno_text(errno)};
    }
    // A pipe may take only part: if 4 of 10 bytes went through, the next round sends the other 6.
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

support::Result<void> write_line(const PipeEnd& end, std::string_view line) {
  std::string whole;
  whole.reserve(line.size() + 1);
  whole.append(line);
  whole.push_back('\n');
  return write_all(end, whole);
}

}  // namespace vantorelle::platform
