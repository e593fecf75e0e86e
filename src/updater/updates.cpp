/*
 * Sets up the updater's shared state and publishes status changes through it. A status is stored
 * first, then written to the service, then run as a script in the main window. Each lock is
 * released before the next is taken, and an absent input or window just skips its step.
 */
#include "updater/updates.h"

#include "support/json/compact.h"

namespace vantorelle::updater {

namespace {
std::shared_ptr<CheckChannel> new_channel() {
  return std::make_shared<CheckChannel>();
}
}  // namespace

Updates::Updates() : Updates(new_channel()) {}

Updates::Updates(std::shared_ptr<CheckChannel> channel)
    : check_sender(CheckSender(channel)), check_receiver(CheckReceiver(channel)) {}

std::string status_message(const UpdateStatus& status) {
  return support::json::dump_compact(nlohmann::json{{"update", status}}) + "\n";
}

std::string status_event_script(const UpdateStatus& status) {
  // The JSON goes in unquoted as a JavaScript expression, so the event's detail is an object.
  return "window.dispatchEvent(new CustomEvent('vantorelle:update', { detail: " +
         support::json::dump_compact(status) + " }));";
}

void notify_status(const framework::ApplicationHandle& app, UpdateStatus status) {
  Updates& updates = app.state<Updates>();
  {
    auto last = updates.last_status.lock();
    *last = status;
  }
  {
    // Written whole under the lock, so lines from different threads never interleave.
    auto input = updates.service_input.lock();
    if (*input)
      (void)(*input)->write(status_message(status));
  }
  if (auto window = app.get_window("main"))
    window->eval(status_event_script(status));
}

}  // namespace vantorelle::updater
