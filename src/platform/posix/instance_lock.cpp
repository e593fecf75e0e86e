/*
 * Lets one process at a time hold an exclusive flock on a file. `try_acquire_instance_lock()` does
 * not wait: it reports the lock as acquired, as held elsewhere, or an error. The lock lives as
 * long as the descriptor inside `InstanceLock`, and the kernel drops it when the process ends, so
 * a file left on disk blocks nobody.
 */
#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/posix/errno_text.h"

namespace vantorelle::platform {

struct InstanceLockOpener {
  static InstanceLock wrap(int fd) { return InstanceLock(fd); }
};

InstanceLock::~InstanceLock() {
  release();
}

InstanceLock::InstanceLock(InstanceLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
  if (this != &other) {
    release();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

void InstanceLock::release() {
  // Closing the only descriptor of the open file drops the flock.
  if (fd_ >= 0)
    ::close(std::exchange(fd_, -1));
}

support::Result<InstanceLockAttempt> try_acquire_instance_lock(const std::filesystem::path& path) {
  // Close-on-exec: a child that outlived this process must not keep the lock.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    return support::Error{"cannot open " + path.string() + ": " + posix::errno_text(errno)};
  }
  // Owns the descriptor from here on, so the returns below that do not hand the lock out close it.
  InstanceLock lock = InstanceLockOpener::wrap(fd);
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      return InstanceLockAttempt{InstanceLockAttempt::Outcome::Acquired, std::move(lock)};
    }
    if (errno == EINTR)
      continue;
    if (errno == EWOULDBLOCK) {
      return InstanceLockAttempt{InstanceLockAttempt::Outcome::HeldElsewhere, InstanceLock()};
    }
    return support::Error{"cannot lock " + path.string() + ": " + posix::errno_text(errno)};
  }
}

}  // namespace vantorelle::platform
