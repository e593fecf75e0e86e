#pragma once
// The application builder: plug-ins, managed state and hooks are registered first; `build` then
// makes the runtime from a startup context and initialises the plug-ins in the order they were
// added; `run` hands the main thread to the event loop for good.

#include <functional>
#include <memory>
#include <vector>

#include "framework/application_handle.h"
#include "framework/backend.h"
#include "framework/plugin.h"
#include "framework/process_control.h"
#include "framework/run_event.h"

namespace vantorelle::framework {

using PageLoadHook = std::function<void(const Webview&, const PageLoad&)>;
using SetupHook = std::function<support::Result<void>(const ApplicationHandle&)>;
using RunEventCallback = std::function<void(const ApplicationHandle&, RunEvent)>;

class App;

class Builder {
 public:
  Builder();  // the platform's backend and process control
  Builder(std::unique_ptr<Backend> backend, std::shared_ptr<ProcessControl> process);
  ~Builder();
  Builder(Builder&&) noexcept;
  Builder& operator=(Builder&&) noexcept;

  Builder& plugin(Plugin plugin);
  template <class T>
  Builder& manage(T value) {
    registry().manage<T>(std::move(value));
    return *this;
  }
  template <class T, class... Args>
  Builder& emplace(Args&&... args) {
    registry().emplace<T>(std::forward<Args>(args)...);
    return *this;
  }
  Builder& on_page_load(PageLoadHook hook);
  Builder& setup(SetupHook hook);

  // Makes the runtime and initialises the plug-ins. A second copy of a single-instance program may
  // end the process inside this call.
  support::Result<App> build(StartupContext context);

 private:
  StateRegistry& registry();

  std::shared_ptr<AppCore> core_;
};

class App {
 public:
  explicit App(std::shared_ptr<AppCore> core);

  ApplicationHandle handle() const;

  // Runs the event loop, then the exit sequence, and ends the process; never returns.
  [[noreturn]] void run(RunEventCallback callback);

 private:
  std::shared_ptr<AppCore> core_;
};

}  // namespace vantorelle::framework
