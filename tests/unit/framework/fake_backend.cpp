/*
 * Implements the fake backend's window bookkeeping and its scripted loop. The loop first runs the
 * start callback, then all scheduled steps, and only then handles wake-ups. It ends on quit, when
 * nothing is pending, or when ten seconds pass without a wake-up. Only the wake counter is guarded
 * by the mutex, so steps and quit belong to the loop's thread while wake may come from others.
 */
#include "fake_backend.h"

#include <chrono>

namespace vantorelle::testing {

support::Result<void> FakeBackend::initialize(const framework::BuiltInConfig&,
                                              framework::AssetProtocol protocol) {
  log.push_back("initialize");
  if (!fail_initialize.empty())
    return support::Error{fail_initialize};
  assets = std::move(protocol);
  return {};
}

support::Result<void> FakeBackend::create_window(const framework::WindowSettings& settings,
                                                 const std::string& start_url,
                                                 const std::optional<framework::Image>&,
                                                 framework::WindowEvents events) {
  log.push_back("create " + settings.label + " " + start_url);
  windows[settings.label] = Window{settings, start_url, std::move(events), settings.visible};
  return {};
}

void FakeBackend::evaluate_script(const std::string& label, const std::string& script) {
  log.push_back("eval " + label + ": " + script);
}

void FakeBackend::close(const std::string& label) {
  auto it = windows.find(label);
  if (it == windows.end())
    return;
  // The callbacks are moved out first because erasing the entry destroys them; on_closed then runs
  // with the window already gone from the map.
  auto events = std::move(it->second.events);
  windows.erase(it);
  log.push_back("closed " + label);
  if (events.on_closed)
    events.on_closed();
}

bool FakeBackend::navigate(const std::string& label, const std::string& uri) {
  return windows.at(label).events.on_navigation(uri);
}

void FakeBackend::load(const std::string& label, const std::string& uri,
                       framework::PageLoadEvent event) {
  windows.at(label).events.on_page_load(uri, event);
}

void FakeBackend::run(std::function<void()> on_start) {
  log.push_back("loop starts");
  on_start();
  while (!quit_) {
    if (!steps_.empty()) {
      // Taken off the queue before it runs, so a step may schedule further steps.
      auto step = std::move(steps_.front());
      steps_.pop_front();
      step();
      continue;
    }
    std::unique_lock lock(wake_mutex_);
    if (wakes_ == 0) {
      if (!pending_ || !pending_())
        break;  // nothing more will happen
      wake_signal_.wait_for(lock, std::chrono::seconds(10), [this] { return wakes_ > 0; });
      if (wakes_ == 0)
        break;
    }
    // Several wake-ups merge into one handler call. Clearing the count before the handler runs
    // means a wake-up that arrives meanwhile starts another round.
    wakes_ = 0;
    lock.unlock();
    if (on_wake_)
      on_wake_();
  }
  log.push_back("loop ends");
}

void FakeBackend::quit() {
  log.push_back("quit");
  quit_ = true;
}

void FakeBackend::wake() {
  std::lock_guard lock(wake_mutex_);
  ++wakes_;
  wake_signal_.notify_one();
}

}  // namespace vantorelle::testing
