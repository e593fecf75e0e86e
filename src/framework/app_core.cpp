/*
 * Drives the application from set-up to exit. build() must come before run(), which gives the
 * thread to the backend's loop; the loop calls back into ready(), the window events and the posted
 * tasks, each inside guard_main. Other threads hand work over through post(). Three mutexes split
 * the shared state: one for the task queue, one for the window labels, one for the phase with its
 * restart and quit flags. The object must be owned by a shared_ptr, since the handles given to
 * plug-ins come from shared_from_this().
 */
#include "framework/app_core.h"

#include <cstdlib>

#include "framework/asset_protocol.h"
#include "framework/core_plugins.h"
#include "framework/page_bridge.h"
#include "platform/thread.h"
#include "support/core/fault.h"
#include "support/core/fault_switch.h"
#include "support/url/url.h"

namespace vantorelle::framework {

AppCore::AppCore(std::unique_ptr<Backend> backend, std::shared_ptr<ProcessControl> process)
    : backend_(std::move(backend)),
      process_(std::move(process)),
      main_thread_(std::this_thread::get_id()) {}

// A body that fails ends the process with code 101 here, so a failure does not travel into the
// backend code that made the call.
void AppCore::guard_main(const std::function<void()>& body) {
  if (!platform::run_with_fault_barrier("main", body))
    process_->exit(101);
}

support::Result<void> AppCore::build(StartupContext context) {
  // Taken again because the object may have been constructed on another thread; on_main() and the
  // clean-up compare against this value.
  main_thread_ = std::this_thread::get_id();
  context_ = std::move(context);
  // Installed before any plug-in is set up, so a task posted during set-up already has a handler
  // to drain it.
  backend_->set_wake_handler([this] { drain_posted(); });

  // The framework's own plug-ins come before the program's.
  std::vector<Plugin> core = make_core_plugins();
  plugins.insert(plugins.begin(), std::make_move_iterator(core.begin()),
                 std::make_move_iterator(core.end()));

  // The plug-ins first: a second copy of a single-instance program hands over and ends here, before
  // it needs a display.
  ApplicationHandle handle(shared_from_this());
  for (const Plugin& plugin : plugins) {
    if (!plugin.setup)
      continue;
    if (auto done = plugin.setup(handle); !done) {
      return support::Error{"plugin " + plugin.name + " failed to initialize: " + done.message()};
    }
  }

  AssetProtocol assets{std::string(asset_scheme), std::string(asset_host),
                       [this](const std::string& path) {
                         // Stays empty until the guarded body fills it; an empty answer means that
                         // there is no such asset.
                         std::optional<AssetResponse> answer;
                         guard_main([&] { answer = serve_asset(path); });
                         return answer;
                       }};
  if (auto made = backend_->initialize(context_->config, std::move(assets)); !made) {
    return made.error();
  }
  if (context_->assets)
    context_->assets->setup();
  if (auto key = make_invocation_key(); key) {
    invocation_key_ = std::move(*key);
  } else {
    return support::Error{"cannot make the invocation key: " + key.message()};
  }
  // The bridge script carries the key, so the key has to exist first, and both must be in place
  // before run() opens a window.
  backend_->set_page_bridge(make_page_bridge(invocation_key_));
  return {};
}

// Does not return: every path ends in the process control's exit.
void AppCore::run(RunEventCallback callback) {
  run_callback_ = std::move(callback);
  {
    std::lock_guard lock(exit_mutex_);
    phase_ = Phase::Running;
  }
  backend_->run([this] { guard_main([this] { ready(); }); });

  // The loop has ended: the exit event once, the clean-up, then a restart when one was asked for.
  {
    std::lock_guard lock(exit_mutex_);
    phase_ = Phase::Exiting;
  }
  // Delivered in the Exiting phase, so a handler that asks for a restart only sets the flag, which
  // is read right after.
  guard_main([this] { deliver(RunEvent::Exit); });
  bool restart = false;
  {
    // The phase changes and the flag is read under one lock. A restart request therefore either
    // comes earlier and is seen here, or comes later, finds Finishing and does the restart itself.
    std::lock_guard lock(exit_mutex_);
    phase_ = Phase::Finishing;
    restart = restart_requested_;
  }
  if (restart)
    restart_now();
  cleanup_before_exit();
  process_->exit(0);
  std::abort();  // not reached: the process control never returns
}

// Runs once the backend's loop is up: opens the configured windows, then calls the set-up hook,
// then announces Ready, so both hook and listeners find the windows in place.
void AppCore::ready() {
  for (const WindowSettings& settings : context_->config.windows) {
    if (!settings.create)
      continue;
    // Copied into the callbacks, which stay in use after this loop has moved on.
    const std::string label = settings.label;
    WindowEvents events;
    events.on_navigation = [this, label](const std::string& uri) {
      // Refusal is the starting value, so navigation goes ahead only after the guarded check has
      // said yes.
      bool allow = false;
      guard_main([&] { allow = allow_navigation(label, uri); });
      return allow;
    };
    events.on_page_load = [this, label](const std::string& uri, PageLoadEvent event) {
      guard_main([&] { page_loaded(label, uri, event); });
    };
    events.on_closed = [this, label] { guard_main([&] { window_closed(label); }); };
    events.on_bridge_message = [this, label](const std::string& uri, const std::string& message,
                                             std::function<void(const std::string&)> reply) {
      guard_main([&] { page_message(label, uri, message, reply); });
    };
    {
      // Registered before creation, so an event fired while the window is being made already finds
      // its label; a failed creation takes it out again.
      std::lock_guard lock(windows_mutex_);
      windows_.insert(label);
    }
    support::Result<void> created =
        support::fault_requested("window-creation")
            ? support::Result<void>(support::Error{"injected window-creation fault"})
            : backend_->create_window(settings, start_url(settings), context_->default_window_icon,
                                      std::move(events));
    if (!created) {
      {
        std::lock_guard lock(windows_mutex_);
        windows_.erase(label);
      }
      support::fatal("Failed to setup app: " + created.message());
    }
  }
  if (setup_hook) {
    if (auto done = setup_hook(ApplicationHandle(shared_from_this())); !done) {
      support::fatal("Failed to setup app: " + done.message());
    }
  }
  deliver(RunEvent::Ready);
}

// Plug-ins hear of an event in list order, the framework's own first, and the program's callback
// comes last.
void AppCore::deliver(RunEvent event) {
  ApplicationHandle handle(shared_from_this());
  for (const Plugin& plugin : plugins) {
    if (plugin.on_event)
      plugin.on_event(handle, event);
  }
  if (run_callback_)
    run_callback_(handle, event);
}

void AppCore::post(std::function<void()> task) {
  bool wake = false;
  {
    std::lock_guard lock(queue_mutex_);
    queue_.push_back(std::move(task));
    // One wake serves a whole batch: three posts before the next drain call wake() once. The call
    // itself is made after unlocking, so a backend that drains at once does not block on the queue
    // mutex.
    if (!wake_pending_) {
      wake_pending_ = true;
      wake = true;
    }
  }
  if (wake)
    backend_->wake();
}

void AppCore::on_main(std::function<void()> action) {
  // On the main thread the action runs immediately, ahead of tasks still waiting in the queue.
  if (on_main_thread()) {
    action();
  } else {
    post(std::move(action));
  }
}

void AppCore::drain_posted() {
  std::deque<std::function<void()>> tasks;
  {
    std::lock_guard lock(queue_mutex_);
    // Swapping the queue out lets tasks run unlocked and post more. Those land in the next batch,
    // and clearing the flag under the same lock ensures that they trigger a new wake.
    tasks.swap(queue_);
    wake_pending_ = false;
  }
  for (auto& task : tasks)
    guard_main(task);
}

bool AppCore::has_window(const std::string& label) const {
  std::lock_guard lock(windows_mutex_);
  return windows_.count(label) != 0;
}

void AppCore::window_closed(const std::string& label) {
  bool last = false;
  {
    std::lock_guard lock(windows_mutex_);
    // True only for the call that removes the last label; a repeated close event erases nothing
    // and so cannot request the exit twice.
    last = windows_.erase(label) != 0 && windows_.empty();
  }
  if (!last)
    return;
  deliver(RunEvent::ExitRequested);
  backend_->quit();
}

bool AppCore::allow_navigation(const std::string& label, const std::string& uri) {
  auto parsed = support::url::Url::parse(uri);
  if (!parsed)
    return false;  // an address the engine gave that does not parse goes nowhere
  Webview webview{label, ApplicationHandle(shared_from_this())};
  // The first plug-in that refuses decides, and later ones are not asked.
  for (const Plugin& plugin : plugins) {
    if (plugin.on_navigation && !plugin.on_navigation(webview, *parsed))
      return false;
  }
  return true;
}

void AppCore::page_loaded(const std::string& label, const std::string& uri, PageLoadEvent event) {
  if (!page_load_hook)
    return;
  page_load_hook(Webview{label, ApplicationHandle(shared_from_this())}, PageLoad{uri, event});
}

std::string AppCore::start_url(const WindowSettings& settings) const {
  // A window's "url" is either an absolute address or the path of a built-in page.
  if (auto absolute = support::url::Url::parse(settings.url))
    return absolute->href();
  return asset_url(settings.url);
}

std::optional<AssetResponse> AppCore::serve_asset(const std::string& path) const {
  if (!context_->assets)
    return std::nullopt;
  auto body = context_->assets->get(path);
  if (!body)
    return std::nullopt;
  return AssetResponse{std::move(*body), asset_mime_type(path)};
}

// May be called from any thread and in any phase; the phase decides who carries the restart out.
// While the loop runs, the request becomes an ordinary quit, and run() restarts after the loop has
// ended.
void AppCore::request_restart() {
  bool now = false;
  {
    std::lock_guard lock(exit_mutex_);
    restart_requested_ = true;
    switch (phase_) {
      case Phase::Building:
      case Phase::Finishing:
        now = true;  // no loop takes the request any more (or yet)
        break;
      case Phase::Running:
        // Several requests post a single quit. The lock order is exit mutex, then queue mutex, so
        // code holding the queue mutex must not take the exit mutex.
        if (!quit_posted_) {
          quit_posted_ = true;
          post([this] {
            deliver(RunEvent::ExitRequested);
            backend_->quit();
          });
        }
        break;
      case Phase::Exiting:
        break;  // the exit sequence under way restarts
    }
  }
  // Done after the lock is released, because plug-in clean-up is outside code and may take time.
  if (now) {
    cleanup_before_exit();
    restart_now();
    process_->exit(0);
  }
}

void AppCore::restart_now() {
  // The clean-up releases the single-instance lock first, so the new copy starts as the first one.
  cleanup_before_exit();
  if (auto program = process_->executable_path()) {
    (void)process_->spawn(*program, process_->arguments());
  }
}

void AppCore::cleanup_before_exit() {
  // Several exit paths call this, some twice in a row, as run() does after a restart; only the
  // first call has an effect.
  std::call_once(cleanup_once_, [this] {
    for (const Plugin& plugin : plugins) {
      if (plugin.on_cleanup)
        plugin.on_cleanup();
    }
    // A restart request can bring the clean-up to another thread, where the windows are left
    // alone.
    if (on_main_thread())
      backend_->hide_all_windows();
  });
}

}  // namespace vantorelle::framework
