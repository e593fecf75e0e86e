#pragma once
// The running application as hooks, callbacks and threads see it. Cheap to clone and safe to use
// from any thread.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/context.h"
#include "framework/state_registry.h"
#include "framework/window.h"
#include "support/core/result.h"

namespace vantorelle::framework {

class AppCore;

class ApplicationHandle {
 public:
  explicit ApplicationHandle(std::shared_ptr<AppCore> core);

  ApplicationHandle clone() const { return *this; }

  // Managed state (see StateRegistry): `state<T>()` is a fatal error when T was never registered.
  template <class T>
  T& state() const {
    return registry().get<T>();
  }
  template <class T>
  void manage(T value) const {
    registry().manage<T>(std::move(value));
  }

  std::optional<Window> get_window(std::string_view label) const;

  const BuiltInConfig& config() const;
  const PackageDetails& package() const;

  // The folder the installation keeps its resources in: the executable's folder.
  support::Result<std::filesystem::path> resource_dir() const;

  // Asks the event loop to exit and the program to start again once it has ended. When the loop can
  // no longer take the request, the clean-up runs and the program restarts at once.
  void request_restart() const;

  // Runs the framework's exit clean-up (plug-in clean-ups, windows hidden) once per process.
  void cleanup_before_exit() const;

  // Ends the process at once with `code`, without any clean-up.
  [[noreturn]] void exit_now(int code) const;

  // Runs `task` on the event loop's thread, after the tasks posted before it.
  void post(std::function<void()> task) const;
  bool on_main_thread() const;

  // Watches a readable file descriptor from the event loop: `on_ready` runs on the main thread each
  // time it is readable, until it returns false.
  void watch_readable(int fd, std::function<bool()> on_ready) const;

  std::shared_ptr<AppCore> core() const { return core_; }

 private:
  StateRegistry& registry() const;

  std::shared_ptr<AppCore> core_;
};

}  // namespace vantorelle::framework
