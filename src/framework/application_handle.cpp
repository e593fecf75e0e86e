/*
 * Forwards calls on a handle to the AppCore it co-owns, so copies of a handle share one registry,
 * startup context and process control. Work meant for the main thread goes through the core's post
 * and on_main, while the configuration and package are handed out as references into the core's
 * context.
 */
#include "framework/application_handle.h"

#include "framework/app_core.h"

#include <cstdlib>

namespace vantorelle::framework {

ApplicationHandle::ApplicationHandle(std::shared_ptr<AppCore> core) : core_(std::move(core)) {}

StateRegistry& ApplicationHandle::registry() const {
  return core_->registry;
}

// The label is looked up once, before the Window is made; a window closed afterwards is not
// noticed here.
std::optional<Window> ApplicationHandle::get_window(std::string_view label) const {
  std::string name(label);
  if (!core_->has_window(name))
    return std::nullopt;
  return Window(core_, std::move(name));
}

// The reference lives inside the core's optional context, so that context must be set before the
// call.
const BuiltInConfig& ApplicationHandle::config() const {
  return core_->context().config;
}
const PackageDetails& ApplicationHandle::package() const {
  return core_->context().package;
}

support::Result<std::filesystem::path> ApplicationHandle::resource_dir() const {
  auto program = core_->process().executable_path();
  if (!program)
    return program.error();
  auto folder = program->parent_path();
  // "/opt/demo/bin/demo" gives "/opt/demo/bin", but a bare "demo" has an empty parent and ends as
  // an error.
  if (folder.empty())
    return support::Error{"the executable's folder is unknown"};
  return folder;
}

void ApplicationHandle::request_restart() const {
  core_->request_restart();
}
void ApplicationHandle::cleanup_before_exit() const {
  core_->cleanup_before_exit();
}
void ApplicationHandle::exit_now(int code) const {
  core_->process().exit(code);
  std::abort();  // not reached: the process control never returns
}
void ApplicationHandle::post(std::function<void()> task) const {
  core_->post(std::move(task));
}
bool ApplicationHandle::on_main_thread() const {
  return core_->on_main_thread();
}

void ApplicationHandle::watch_readable(int fd, std::function<bool()> on_ready) const {
  // The backend keeps the watch; it refers to the application weakly, so the two do not keep each
  // other alive.
  std::weak_ptr<AppCore> weak = core_;
  // Backend watches may be set only on the main thread; on_main runs this at once there and posts
  // it from elsewhere.
  core_->on_main([weak, fd, on_ready = std::move(on_ready)]() mutable {
    auto core = weak.lock();
    if (!core)
      return;
    core->backend().watch_readable(fd, [weak, on_ready = std::move(on_ready)] {
      auto alive = weak.lock();
      if (!alive)
        return false;
      bool again = false;
      // guard_main takes a body without a result, so the answer comes out through `again`; false
      // ends the watch.
      alive->guard_main([&] { again = on_ready(); });
      return again;
    });
  });
}

}  // namespace vantorelle::framework
