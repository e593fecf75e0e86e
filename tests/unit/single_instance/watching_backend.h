#pragma once
// A display-less backend that keeps what the framework asks it to watch, so a test can turn the
// main loop by hand, and records window operations in order.

#include <poll.h>

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "framework/backend.h"

namespace vantorelle::testing {

class WatchingBackend final : public framework::Backend {
 public:
  struct Watch {
    int fd;
    std::function<bool()> on_ready;
  };

  std::vector<std::string> log;
  std::vector<Watch> watches;
  // Steps the loop runs after its start, in order; then it ends.
  std::vector<std::function<void()>> steps;

  // One turn of the loop: runs the callbacks of watched descriptors that are readable within
  // `wait_ms`, dropping those that ask to stop.
  void turn(int wait_ms) {
    for (std::size_t i = 0; i < watches.size();) {
      pollfd entry{watches[i].fd, POLLIN, 0};
      bool ready = ::poll(&entry, 1, wait_ms) > 0;
      if (ready && !watches[i].on_ready()) {
        watches.erase(watches.begin() + static_cast<std::ptrdiff_t>(i));
        continue;
      }
      ++i;
    }
  }

  support::Result<void> initialize(const framework::BuiltInConfig&,
                                   framework::AssetProtocol) override {
    return {};
  }
  support::Result<void> create_window(const framework::WindowSettings& settings, const std::string&,
                                      const std::optional<framework::Image>&,
                                      framework::WindowEvents) override {
    log.push_back("create " + settings.label);
    return {};
  }
  void evaluate_script(const std::string&, const std::string&) override {}
  void evaluate_script_for_result(const std::string&, const std::string&,
                                  std::function<void(support::Result<std::string>)>) override {}
  void unminimize(const std::string& label) override { log.push_back("unminimize " + label); }
  void show(const std::string& label) override { log.push_back("show " + label); }
  void set_focus(const std::string& label) override { log.push_back("focus " + label); }
  void hide_all_windows() override { log.push_back("hide all"); }
  void run(std::function<void()> on_start) override {
    on_start();
    for (auto& step : steps)
      step();
  }
  void quit() override {}
  void wake() override {}
  void set_wake_handler(std::function<void()>) override {}
  void watch_readable(int fd, std::function<bool()> on_ready) override {
    log.push_back("watch");
    watches.push_back({fd, std::move(on_ready)});
  }
};

}  // namespace vantorelle::testing
