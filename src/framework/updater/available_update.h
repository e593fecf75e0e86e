#pragma once
// A newer release the update endpoint offers, as a check found it.

#include <chrono>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "framework/updater/http_client.h"
#include "framework/updater/settings.h"
#include "support/rfc3339/date_time.h"

namespace vantorelle::framework::updater {

struct AvailableUpdate {
  std::string running_version;   // the running version in semantic-version text form
  std::string version;           // the announced version, normalised ("v1.2.3" reads "1.2.3")
  nlohmann::json manifest_json;  // the whole manifest as the endpoint sent it
  std::string download_url;      // the package of the chosen platform key
  std::string signature;         // base64 of the package's minisign signature file
  std::optional<support::rfc3339::DateTime> date;
  std::optional<std::string> notes;
  std::string target;                                // the platform key the package was chosen by
  HttpHeaders headers;                               // the configured request headers
  std::optional<std::chrono::milliseconds> timeout;  // none: the download is not time-limited
  std::optional<std::string> proxy;
  UpdaterSettings settings;  // key, signed-version rule and install settings, for installing
  bool restart_after_install = true;
};

}  // namespace vantorelle::framework::updater
