#pragma once
// The updater's shared state and its status protocol: every change of the updater's state is an
// `UpdateStatus` that goes to the service's standard input, to the page as the DOM event
// "vantorelle:update", and into `last_status`.

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "framework/application_handle.h"
#include "support/core/guarded.h"
#include "updater/check_channel.h"
#include "updater/pending_update.h"
#include "updater/service_input.h"

namespace vantorelle::updater {

// A JSON object whose keys serialise in sorted byte order.
using UpdateStatus = nlohmann::json;

struct Updates {
  Updates();
  explicit Updates(std::shared_ptr<CheckChannel> channel);

  support::Guarded<std::unique_ptr<ServiceInput>> service_input;
  support::Guarded<std::optional<UpdateStatus>> last_status;
  support::Guarded<std::optional<PendingUpdate>> pending;
  support::Guarded<CheckSender> check_sender;
  support::Guarded<std::optional<CheckReceiver>> check_receiver;
};

// The status line for the service: {"update":<status>} and a line feed.
std::string status_message(const UpdateStatus& status);
// The page script that dispatches "vantorelle:update" with the status as its detail.
std::string status_event_script(const UpdateStatus& status);

// Publishes `status`: kept as the last status, written to the service, dispatched to the page.
void notify_status(const framework::ApplicationHandle& app, UpdateStatus status);

}  // namespace vantorelle::updater
