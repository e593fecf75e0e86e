/*
 * Assembles the application and runs its event loop. `run` registers plug-ins, shared state and
 * hooks on a builder, has the startup context made on a thread of its own, and brings the two
 * together in `build`. The state is registered before that because the supervisor thread, started
 * by the setup hook, looks up `Core`, `PageUrl` and `ServiceSystem` through the application
 * handle. A failed context or build ends the program before the loop starts.
 */
#include <memory>
#include <optional>

#include "config/assets/asset_table.h"
#include "config/startup/startup_context.h"
#include "framework/builder.h"
#include "framework/single_instance/single_instance.h"
#include "framework/updater/plugin.h"
#include "lib/core.h"
#include "lib/exit_hook.h"
#include "lib/page_policy.h"
#include "lib/page_url.h"
#include "lib/program.h"
#include "lib/second_instance.h"
#include "lib/supervisor.h"
#include "lib/supervisor_thread.h"
#include "lib/test_seams.h"
#include "platform/diagnostics.h"
#include "platform/self.h"
#include "platform/thread.h"
#include "support/core/fault.h"
#include "support/core/fault_switch.h"
#include "updater/service_stop.h"
#include "updater/updates.h"

namespace vantorelle::shell {
namespace {

constexpr std::size_t context_thread_stack = 8 * 1024 * 1024;
// A stack no system can give, so the thread really fails to start (the test executable's fault).
constexpr std::size_t impossible_stack = std::size_t{1} << 62;

// Builds the startup context on a thread with an 8 MiB stack and waits for it.
framework::StartupContext build_context_on_its_thread() {
  std::optional<framework::StartupContext> place;
  std::unique_ptr<framework::Assets> assets = std::make_unique<config::AssetTable>();
  // The thread borrows `place` by reference, which is sound because this call returns only after
  // the thread has been joined.
  auto joined = platform::run_on_thread_and_join(
      [&place, &assets] { config::context_thread_main(place, std::move(assets)); },
      support::fault_requested("context-thread") ? impossible_stack : context_thread_stack,
      "startup-context");
  if (!joined)
    support::fatal("unable to create thread with 8MiB stack: " + joined.message());
  // The thread did start here, so a false value or an empty `place` means that its body produced
  // no context. That gets a fixed diagnostic line and exit code 101, without going through
  // `fatal`.
  if (!*joined || !place) {
    platform::write_diagnostic_line(startup_context_failed_line);
    platform::exit_process(101);
  }
  return std::move(*place);
}

}  // namespace

void run() {
  framework::Builder builder;
  builder.plugin(framework::make_single_instance_plugin(on_second_instance));
  builder.plugin(framework::updater::make_updater_plugin());
  builder.plugin(framework::PluginBuilder("stay-in-app").on_navigation(check_navigation).build());
  builder.emplace<updater::Updates>();
  builder.emplace<Core>();
  // Registers `Core` a second time on request, to exercise the builder's handling of duplicate
  // state; the shipped program's `fault_requested` is false for every name.
  if (support::fault_requested("state-twice"))
    builder.emplace<Core>();
  builder.emplace<PageUrl>();
  // The systems the supervisor and the updater's install step reach through the application.
  builder.manage(ServiceSystem{make_platform_service_io()});
  builder.manage(updater::ServiceStop{stop_service});
  builder.on_page_load(on_page_loaded);
  builder.setup(start_supervisor);
  add_test_plugins(builder);

  framework::StartupContext context = build_context_on_its_thread();
  auto app = builder.build(std::move(context));
  if (!app)
    support::fatal(std::string(build_failed_message) + ": " + app.message());
  app->run(on_run_event);
}

}  // namespace vantorelle::shell
