#include "framework/single_instance/single_instance.h"

#include <memory>
#include <mutex>
#include <thread>

#include "framework/single_instance/handover_payload.h"
#include "framework/single_instance/instance_names.h"
#include "framework/single_instance/second_start.h"
#include "platform/instance_lock.h"
#include "platform/runtime_dir.h"
#include "platform/self.h"

namespace vantorelle::framework {
namespace {

using namespace single_instance;

// What the first copy holds from the check until the exit clean-up. The clean-up may come from
// another thread (an installer about to start), so every use takes the mutex; recursive, because a
// callback served under it may itself lead to the clean-up.
struct FirstCopy {
  std::recursive_mutex mutex;
  platform::InstanceLock lock;
  std::unique_ptr<platform::HandoverServer> server;
};

SingleInstanceOptions with_defaults(SingleInstanceOptions options) {
  if (!options.sleep) {
    options.sleep = [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); };
  }
  if (!options.working_directory) {
    options.working_directory = [] {
      auto cwd = platform::current_directory();
      return cwd ? *cwd : std::string();
    };
  }
  if (!options.command_line)
    options.command_line = [] { return platform::command_line(); };
  if (!options.warn)
    options.warn = [](const std::string&) {};
  return options;
}

platform::HandoverHandler deliver_to(std::weak_ptr<AppCore> app, SecondInstanceCallback callback) {
  return [app = std::move(app),
          callback = std::move(callback)](const platform::HandoverMessage& message) {
    auto start = parse_handover(message.kind, message.payload);
    auto core = app.lock();
    if (!start || !core || !callback)
      return;  // other kinds are answered with no effect
    callback(ApplicationHandle(core), std::move(start->args), std::move(start->cwd));
  };
}

// Serves the socket from the main loop; the loop watches only the server's one descriptor.
void serve_from_main_loop(const ApplicationHandle& handle, const std::shared_ptr<FirstCopy>& copy,
                          SecondInstanceCallback callback) {
  int fd = copy->server->watch_fd();
  // Weak: the application owns the watch, which must not keep the application alive.
  auto handler = deliver_to(handle.core(), std::move(callback));
  handle.watch_readable(fd, [copy, handler = std::move(handler)] {
    std::lock_guard guard(copy->mutex);
    if (!copy->server || copy->server->closed())
      return false;
    copy->server->serve_ready(handler);
    return copy->server && !copy->server->closed();
  });
}

support::Result<void> check(const ApplicationHandle& handle, const std::shared_ptr<FirstCopy>& copy,
                            const SecondInstanceCallback& callback,
                            const SingleInstanceOptions& options) {
  InstanceNames names = instance_names(handle.config().identifier);
  auto dir = options.runtime_dir ? support::Result<std::filesystem::path>(*options.runtime_dir)
                                 : platform::user_runtime_dir();
  if (!dir) {
    // Without a private folder there is nowhere safe to meet: go on as the only copy.
    options.warn("no runtime folder: " + dir.message());
    return {};
  }
  auto attempt = platform::try_acquire_instance_lock(*dir / names.lock);
  if (!attempt) {
    options.warn("no instance lock: " + attempt.message());
    return {};
  }
  if (attempt->outcome == platform::InstanceLockAttempt::Outcome::HeldElsewhere) {
    hand_over_second_start(names, *dir, options);
    handle.cleanup_before_exit();
    handle.exit_now(0);
  }

  std::lock_guard guard(copy->mutex);
  copy->lock = std::move(attempt->lock);
  auto server =
      platform::HandoverServer::listen(*dir / names.socket, names.greeting, options.limits);
  if (!server) {
    options.warn("no hand-over socket: " + server.message());
    return {};
  }
  copy->server = std::move(*server);
  serve_from_main_loop(handle, copy, callback);
  return {};
}

}  // namespace

Plugin make_single_instance_plugin(SecondInstanceCallback callback) {
  return make_single_instance_plugin(std::move(callback), {});
}

Plugin make_single_instance_plugin(SecondInstanceCallback callback, SingleInstanceOptions options) {
  auto copy = std::make_shared<FirstCopy>();
  Plugin plugin;
  plugin.name = single_instance_plugin_name;
  plugin.setup = [copy, callback = std::move(callback),
                  options = with_defaults(std::move(options))](const ApplicationHandle& handle) {
    return check(handle, copy, callback, options);
  };
  // The socket goes before the lock: once the lock is free, a new copy may bind its own socket.
  plugin.on_cleanup = [copy] {
    std::lock_guard guard(copy->mutex);
    if (copy->server)
      copy->server->close();
    copy->lock.release();
  };
  return plugin;
}

}  // namespace vantorelle::framework
