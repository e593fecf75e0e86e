#pragma once
// The single-instance lock: a lock file held with flock. The kernel drops the lock with the last
// descriptor, so a crashed or killed holder never leaves it taken.

#include <filesystem>

#include "support/core/result.h"

namespace vantorelle::platform {

class InstanceLock {
 public:
  InstanceLock() = default;
  ~InstanceLock();
  InstanceLock(InstanceLock&& other) noexcept;
  InstanceLock& operator=(InstanceLock&& other) noexcept;
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  bool held() const { return fd_ >= 0; }
  // Gives the lock up; the file stays, so a later copy reuses it.
  void release();

 private:
  friend struct InstanceLockOpener;
  explicit InstanceLock(int fd) : fd_(fd) {}

  int fd_ = -1;
};

struct InstanceLockAttempt {
  enum class Outcome { Acquired, HeldElsewhere };
  Outcome outcome;
  InstanceLock lock;  // held when Acquired
};

// Takes the lock at `path` without waiting, creating the file (mode 0600) when needed. Fails with
// the system's error text when the file cannot be opened or locked for another reason than a
// holder.
support::Result<InstanceLockAttempt> try_acquire_instance_lock(const std::filesystem::path& path);

}  // namespace vantorelle::platform
