/*
 * Turns each window operation into a closure that runs against the backend on the main thread. The
 * closures hold their own copies of the core pointer and the label, so the Window object may be
 * destroyed before they run. The two operations that return a result pass the backend a second
 * callback, which calls the caller's `done` through `guard_main`.
 */
#include "framework/window.h"

#include "framework/app_core.h"
#include "framework/page_bridge.h"

namespace vantorelle::framework {

Window::Window(std::shared_ptr<AppCore> core, std::string label)
    : core_(std::move(core)), label_(std::move(label)) {}

namespace {

// Runs `op` on the window's backend now on the main thread, or later from any other thread; a
// window that is gone by then is left alone.
void on_window(const std::shared_ptr<AppCore>& core, const std::string& label,
               std::function<void(Backend&, const std::string&)> op) {
  core->on_main([core, label, op = std::move(op)] {
    // Tested when the closure runs, not when it is posted, because the window may close in
    // between.
    if (core->has_window(label))
      op(core->backend(), label);
  });
}

}  // namespace

void Window::eval(std::string script) const {
  on_window(core_, label_,
            [script = std::move(script)](Backend& backend, const std::string& label) {
              backend.evaluate_script(label, script);
            });
}

// If the window is gone when the closure runs, `done` is dropped without being called, so a caller
// must not count on an answer.
void Window::evaluate(std::string script,
                      std::function<void(support::Result<std::string>)> done) const {
  // `op` receives only the backend and the label, so the core needed for `guard_main` is captured
  // separately.
  auto core = core_;
  on_window(core_, label_,
            [core, script = std::move(script), done = std::move(done)](
                Backend& backend, const std::string& label) mutable {
              // `done` is moved into the backend's callback, which leaves this closure good for a
              // single run.
              backend.evaluate_script_for_result(
                  label, script, [core, done = std::move(done)](support::Result<std::string> r) {
                    // `r` and `done` are captured by reference, so this inner closure is valid
                    // only during the `guard_main` call.
                    core->guard_main([&] { done(std::move(r)); });
                  });
            });
}

void Window::evaluate_in_bridge_world(
    std::string script, std::function<void(support::Result<std::string>)> done) const {
  auto core = core_;
  on_window(core_, label_,
            [core, script = std::move(script), done = std::move(done)](
                Backend& backend, const std::string& label) mutable {
              // Differs from `evaluate` only in naming the world the script runs in; the result
              // takes the same way back.
              backend.evaluate_script_in_world_for_result(
                  label, std::string(bridge_world), script,
                  [core, done = std::move(done)](support::Result<std::string> r) {
                    core->guard_main([&] { done(std::move(r)); });
                  });
            });
}

void Window::unminimize() const {
  on_window(core_, label_, [](Backend& b, const std::string& label) { b.unminimize(label); });
}

void Window::show() const {
  on_window(core_, label_, [](Backend& b, const std::string& label) { b.show(label); });
}

void Window::set_focus() const {
  on_window(core_, label_, [](Backend& b, const std::string& label) { b.set_focus(label); });
}

}  // namespace vantorelle::framework
