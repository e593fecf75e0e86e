#pragma once
// A backend without a display: it records what the framework asks of it and runs a scripted event
// loop, so tests can drive hooks, windows and posted work.

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "framework/backend.h"
#include "framework/process_control.h"
#include "support/core/fault.h"

namespace vantorelle::testing {

class FakeBackend final : public framework::Backend {
 public:
  struct Window {
    framework::WindowSettings settings;
    std::string start_url;
    framework::WindowEvents events;
    bool visible = true;
  };

  // Everything the framework asked for, in order ("create main", "eval main: <script>", ...).
  std::vector<std::string> log;
  std::map<std::string, Window> windows;
  framework::AssetProtocol assets;
  std::string fail_initialize;  // non-empty: initialize fails with this text

  // Steps the loop runs on its thread after `on_start`, in order.
  void schedule(std::function<void()> step) { steps_.push_back(std::move(step)); }
  // Keeps the loop waiting for wake-ups (from other threads) while `pending` says more will come.
  void wait_while(std::function<bool()> pending) { pending_ = std::move(pending); }

  // Simulates the user closing a window.
  void close(const std::string& label);
  // Simulates the engine asking about a top-level navigation; gives the framework's answer.
  bool navigate(const std::string& label, const std::string& uri);
  void load(const std::string& label, const std::string& uri, framework::PageLoadEvent event);

  support::Result<void> initialize(const framework::BuiltInConfig&,
                                   framework::AssetProtocol protocol) override;
  support::Result<void> create_window(const framework::WindowSettings& settings,
                                      const std::string& start_url,
                                      const std::optional<framework::Image>& icon,
                                      framework::WindowEvents events) override;
  void evaluate_script(const std::string& label, const std::string& script) override;
  void evaluate_script_for_result(const std::string& label, const std::string& script,
                                  std::function<void(support::Result<std::string>)> done) override {
    log.push_back("evaluate " + label + ": " + script);
    done(std::string("null"));
  }
  void unminimize(const std::string& label) override { log.push_back("unminimize " + label); }
  void show(const std::string& label) override { log.push_back("show " + label); }
  void set_focus(const std::string& label) override { log.push_back("focus " + label); }
  void hide_all_windows() override { log.push_back("hide all"); }
  void run(std::function<void()> on_start) override;
  void quit() override;
  void wake() override;
  void set_wake_handler(std::function<void()> on_wake) override { on_wake_ = std::move(on_wake); }
  void watch_readable(int fd, std::function<bool()>) override {
    log.push_back("watch " + std::to_string(fd));
  }

 private:
  std::deque<std::function<void()>> steps_;
  std::function<void()> on_wake_;
  bool quit_ = false;
  std::function<bool()> pending_;
  std::mutex wake_mutex_;
  std::condition_variable wake_signal_;
  int wakes_ = 0;
};

// A process control that ends the simulated process by throwing support::SimulatedProcessEnd.
class FakeProcessControl final : public framework::ProcessControl {
 public:
  std::vector<std::pair<std::string, std::vector<std::string>>> spawned;
  std::filesystem::path program = "/opt/vantorelle/vantorelle";
  std::vector<std::string> args = {"--from-test", "two words"};

  [[noreturn]] void exit(int code) override { throw support::SimulatedProcessEnd{code}; }
  support::Result<void> spawn(const std::filesystem::path& path,
                              const std::vector<std::string>& arguments) override {
    spawned.emplace_back(path.string(), arguments);
    return {};
  }
  support::Result<std::filesystem::path> executable_path() override { return program; }
  std::vector<std::string> arguments() override { return args; }
};

}  // namespace vantorelle::testing
