#pragma once
// A handle to one window and its web view, by label. Operations never wait: on the main thread they
// reach the window at once, from any other thread they are posted to the event loop in order. A
// window that has gone away ignores them.

#include <functional>
#include <memory>
#include <string>

#include "support/core/result.h"

namespace vantorelle::framework {

class AppCore;

class Window {
 public:
  Window(std::shared_ptr<AppCore> core, std::string label);

  const std::string& label() const { return label_; }

  void eval(std::string script) const;
  // Evaluates `script` and hands its result, as JSON text, to `done` on the main thread. For
  // diagnostics and tests; the program's own scripts never wait for a result.
  void evaluate(std::string script, std::function<void(support::Result<std::string>)> done) const;
  // The same in the page-to-host bridge's isolated world of the current page, where no page
  // script runs. For tests of the bridge.
  void evaluate_in_bridge_world(std::string script,
                                std::function<void(support::Result<std::string>)> done) const;
  void unminimize() const;
  void show() const;
  void set_focus() const;

 private:
  std::shared_ptr<AppCore> core_;
  std::string label_;
};

}  // namespace vantorelle::framework
