#pragma once
// The updater plug-in's settings: the "updater" entry of the configuration's plug-in settings, read
// and checked once, when the plug-in is initialised.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/core/result.h"
#include "support/url/url.h"

namespace vantorelle::framework::updater {

enum class InstallMode { BasicUi, Quiet, Passive };

struct WindowsSettings {
  InstallMode install_mode = InstallMode::Passive;
  std::vector<std::string> installer_args;
};

struct UpdaterSettings {
  std::vector<support::url::Url> endpoints;
  std::string pubkey;  // base64 of a minisign public-key file
  bool require_signed_version = false;
  bool allow_downgrades = false;
  bool dangerous_insecure_transport_protocol = false;
  bool dangerous_accept_invalid_certs = false;
  bool dangerous_accept_invalid_hostnames = false;
  WindowsSettings windows;
};

inline constexpr const char* kInsecureEndpoint =
    "The configured updater endpoint must use a secure protocol like `https`.";

// Keys: "endpoints" (addresses), "pubkey" (required), "requireSignedVersion", "allowDowngrades",
// "dangerousInsecureTransportProtocol", "dangerousAcceptInvalidCerts",
// "dangerousAcceptInvalidHostnames", "windows" {"installMode": "basicUi" | "quiet" | "passive",
// "installerArgs": [...]}. Other keys are ignored. Every endpoint must parse as a URL and use https
// unless "dangerousInsecureTransportProtocol" is set.
support::Result<UpdaterSettings> read_updater_settings(const nlohmann::json& settings);

}  // namespace vantorelle::framework::updater
