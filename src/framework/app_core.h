#pragma once
// The shared heart of a running application: what every ApplicationHandle, Window and hook reaches.
// Internal to the framework.

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "framework/access/call_decision.h"
#include "framework/access/invocation_key.h"
#include "framework/backend.h"
#include "framework/builder.h"
#include "framework/context.h"
#include "framework/plugin.h"
#include "framework/process_control.h"
#include "framework/state_registry.h"

namespace vantorelle::framework {

class AppCore : public std::enable_shared_from_this<AppCore> {
 public:
  AppCore(std::unique_ptr<Backend> backend, std::shared_ptr<ProcessControl> process);

  StateRegistry registry;
  std::vector<Plugin> plugins;
  PageLoadHook page_load_hook;
  SetupHook setup_hook;

  Backend& backend() { return *backend_; }
  ProcessControl& process() { return *process_; }
  const StartupContext& context() const { return *context_; }

  // Building: makes the runtime from `context` and initialises the plug-ins in order.
  support::Result<void> build(StartupContext context);
  // Runs the loop, then the exit sequence; ends the process.
  [[noreturn]] void run(RunEventCallback callback);

  bool on_main_thread() const { return std::this_thread::get_id() == main_thread_; }
  void post(std::function<void()> task);
  // Runs `action` now on the main thread, or posts it from any other thread.
  void on_main(std::function<void()> action);

  bool has_window(const std::string& label) const;
  void request_restart();
  void cleanup_before_exit();

  // Runs `body` as a main-thread callback: a fault is reported and ends the process with 101.
  void guard_main(const std::function<void()>& body);

 private:
  enum class Phase { Building, Running, Exiting, Finishing };

  void ready();
  void drain_posted();
  void deliver(RunEvent event);
  void window_closed(const std::string& label);
  bool allow_navigation(const std::string& label, const std::string& uri);
  void page_loaded(const std::string& label, const std::string& uri, PageLoadEvent event);
  std::string start_url(const WindowSettings& settings) const;
  std::optional<AssetResponse> serve_asset(const std::string& path) const;
  void restart_now();
  // Page-to-host calls (page_calls.cpp).
  void page_message(const std::string& label, const std::string& uri, const std::string& text,
                    const std::function<void(const std::string&)>& reply);
  support::Result<nlohmann::json> run_call(const std::string& label, const CallVerdict& verdict,
                                           const nlohmann::json& args);

  std::unique_ptr<Backend> backend_;
  std::shared_ptr<ProcessControl> process_;
  std::optional<StartupContext> context_;
  RunEventCallback run_callback_;
  std::thread::id main_thread_;

  std::mutex queue_mutex_;
  std::deque<std::function<void()>> queue_;
  bool wake_pending_ = false;

  mutable std::mutex windows_mutex_;
  std::set<std::string> windows_;

  std::mutex exit_mutex_;
  Phase phase_ = Phase::Building;
  bool restart_requested_ = false;
  bool quit_posted_ = false;
  std::once_flag cleanup_once_;

  InvocationKey invocation_key_ = InvocationKey::from_text("");  // made when the app is built
};

}  // namespace vantorelle::framework
