#pragma once
// A value behind its own mutex, with poisoning: when a thread faults while it holds the lock, the
// value may be half-changed, so every later lock is itself a fatal error ("poisoned lock").

#include <atomic>
#include <exception>
#include <mutex>
#include <utility>

#include "support/core/fault.h"

namespace vantorelle::support {

template <class T>
class Guarded {
 public:
  class Lock {
   public:
    explicit Lock(Guarded& owner)
        : owner_(&owner), lock_(owner.mutex_), exceptions_(std::uncaught_exceptions()) {
      if (owner_->poisoned_.load()) {
        lock_.unlock();
        fatal("called `lock` on a poisoned mutex: another thread failed while holding it");
      }
    }
    ~Lock() {
      if (lock_.owns_lock() && std::uncaught_exceptions() > exceptions_)
        owner_->poisoned_ = true;
    }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

    T& operator*() { return owner_->value_; }
    T* operator->() { return &owner_->value_; }

   private:
    Guarded* owner_;
    std::unique_lock<std::mutex> lock_;
    int exceptions_;
  };

  Guarded() = default;
  explicit Guarded(T value) : value_(std::move(value)) {}
  Guarded(const Guarded&) = delete;
  Guarded& operator=(const Guarded&) = delete;

  Lock lock() { return Lock(*this); }
  bool poisoned() const { return poisoned_.load(); }

 private:
  std::mutex mutex_;
  std::atomic<bool> poisoned_{false};
  T value_{};
};

}  // namespace vantorelle::support
