/*
 * Connects a launched service to the shared updater state and routes its requests. Each guard ends
 * with its block before notify_status runs, since that function locks the last status and the
 * input itself. The new input is stored first so that the replay reaches the new service.
 */
#include "updater/service_link.h"

#include "updater/checker.h"
#include "updater/install.h"
#include "updater/updates.h"

namespace vantorelle::updater {

void attach_service(const framework::ApplicationHandle& app, std::unique_ptr<ServiceInput> input) {
  Updates& updates = app.state<Updates>();
  {
    auto current = updates.service_input.lock();
    *current = std::move(input);  // the previous service's input is closed
  }
  std::optional<UpdateStatus> last;
  {
    auto kept = updates.last_status.lock();
    last = *kept;
  }
  if (last)
    notify_status(app, std::move(*last));
  std::optional<CheckReceiver> receiver;
  {
    auto waiting = updates.check_receiver.lock();
    receiver = std::move(*waiting);
    // Moving from an optional leaves it engaged; this reset makes later calls find no receiver.
    waiting->reset();
  }
  if (receiver)
    start_checker(app, std::move(*receiver));
}

void handle_service_command(const framework::ApplicationHandle& app, const std::string& request) {
  if (request == "install") {
    start_install(app);
  } else if (request == "check") {
    app.state<Updates>().check_sender.lock()->send();
  }
}

}  // namespace vantorelle::updater
