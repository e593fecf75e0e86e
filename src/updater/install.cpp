/*
 * Installs the pending update, either on request from a detached thread or while the program
 * exits. Both ways first take the update out of the shared state, so only one of them can get it,
 * and then verify and install it. A failed update is not put back; a later check has to download
 * it again.
 */
#include "updater/install.h"

#include <optional>

#include "framework/updater/install/install.h"
#include "framework/updater/plugin.h"
#include "platform/diagnostics.h"
#include "platform/thread.h"
#include "support/core/fault.h"
#include "updater/service_stop.h"
#include "updater/updates.h"

namespace vantorelle::updater {
namespace {

std::optional<PendingUpdate> take_pending(const framework::ApplicationHandle& app) {
  auto pending = app.state<Updates>().pending.lock();
  std::optional<PendingUpdate> taken = std::move(*pending);
  // Moving from an optional leaves it engaged, so without the reset the slot would still seem to
  // hold an update. Move and reset share one lock, so no other thread sees the state between them.
  pending->reset();
  return taken;
}

// Verifies the package once more, then installs it; gives back only when installing failed.
support::Result<void> verify_and_install(const framework::ApplicationHandle& app,
                                         const PendingUpdate& update) {
  auto updater = framework::updater::updater_builder(app).build();
  if (!updater)
    return updater.error();
  // A failed verification returns here, before the installer is given the package.
  if (auto verified = updater->verify(update.release, update.package); !verified)
    return verified;
  return framework::updater::install(app, update.release, update.package);
}

}  // namespace

void start_install(const framework::ApplicationHandle& app) {
  framework::ApplicationHandle handle = app.clone();
  auto started = platform::spawn_detached([handle] { install_thread_main(handle); });
  if (!started)
    support::fatal("failed to spawn thread: " + started.message());
}

void install_thread_main(framework::ApplicationHandle app) {
  install_now(app);
}

void install_now(const framework::ApplicationHandle& app) {
  std::optional<PendingUpdate> update = take_pending(app);
  if (!update)
    return;
  notify_status(app, UpdateStatus{{"phase", "installing"}, {"version", update->release.version}});
  // The service is stopped before verification, so even a package that fails it costs a restart.
  app.state<ServiceStop>().stop_service(app);
  auto installed = verify_and_install(app, *update);
  if (!installed) {
    platform::write_diagnostic_line("vantorelle: could not install the update: " +
                                    installed.message());
  }
  // Reached only when the installer did not end the process; the restart brings back the service
  // stopped above.
  app.request_restart();
}

void install_on_exit(const framework::ApplicationHandle& app) {
  std::optional<PendingUpdate> update = take_pending(app);
  if (!update)
    return;
  // Must be set before the release is handed to the installer. A failure here is only logged, as
  // the program is already on its way out.
  update->release.restart_after_install = false;
  auto installed = verify_and_install(app, *update);
  if (!installed) {
    platform::write_diagnostic_line("vantorelle: could not install the update on exit: " +
                                    installed.message());
  }
}

}  // namespace vantorelle::updater
