#pragma once
// The permission manifests of the framework's core plug-ins and of its updater plug-in.

#include <string>
#include <string_view>

#include "framework/access/access_manifest.h"

namespace vantorelle::config {

// The eleven manifests, "core" first.
framework::ManifestTable built_in_manifests();

// "allow-" or "deny-" followed by the command with every "_" turned into "-".
std::string permission_identifier(std::string_view prefix, std::string_view command);

}  // namespace vantorelle::config
