/*
 * Collects plug-ins, state and hooks directly in a shared AppCore, then has that core build itself
 * and wraps it in an App. The builder, the App and its handles all refer to the same core, so
 * nothing is copied over at build time.
 */
#include "framework/builder.h"

#include "framework/app_core.h"

namespace vantorelle::framework {

Builder::Builder(std::unique_ptr<Backend> backend, std::shared_ptr<ProcessControl> process)
    : core_(std::make_shared<AppCore>(std::move(backend), std::move(process))) {}

Builder::~Builder() = default;
Builder::Builder(Builder&&) noexcept = default;
Builder& Builder::operator=(Builder&&) noexcept = default;

StateRegistry& Builder::registry() {
  return core_->registry;
}

Builder& Builder::plugin(Plugin plugin) {
  core_->plugins.push_back(std::move(plugin));
  return *this;
}

Builder& Builder::on_page_load(PageLoadHook hook) {
  // Only one page-load hook is kept; a later call replaces the earlier one.
  core_->page_load_hook = std::move(hook);
  return *this;
}

Builder& Builder::setup(SetupHook hook) {
  core_->setup_hook = std::move(hook);
  return *this;
}

support::Result<App> Builder::build(StartupContext context) {
  // The context is moved away here, so a failed build does not give it back.
  if (auto built = core_->build(std::move(context)); !built)
    return built.error();
  return App(core_);
}

App::App(std::shared_ptr<AppCore> core) : core_(std::move(core)) {}

ApplicationHandle App::handle() const {
  return ApplicationHandle(core_);
}

void App::run(RunEventCallback callback) {
  core_->run(std::move(callback));
}

}  // namespace vantorelle::framework
