#include "config/startup/built_in_config.h"
#include "support/deployment/deployment.h"

namespace vantorelle::config {

nlohmann::json updater_settings() {
  // nlohmann's objects keep their keys sorted, so they are written in byte order; built in that
  // order too.
  nlohmann::json settings = nlohmann::json::object();
  settings["endpoints"] = nlohmann::json::array({deployment::update_endpoint});
  settings["pubkey"] = deployment::updater_pubkey;
  settings["requireSignedVersion"] = true;
  settings["windows"] = nlohmann::json::object({{"installMode", "quiet"}});
  return settings;
}

}  // namespace vantorelle::config
