#pragma once
// The commands of each plug-in the permission manifests describe, and which of them each plug-in's
// default set allows, in the set's own order.

#include <string_view>
#include <vector>

namespace vantorelle::config {

struct PluginCommands {
  std::string_view manifest;                    // "core:app", ..., "updater"
  std::vector<std::string_view> commands;       // in byte order
  std::vector<std::string_view> default_order;  // the default set's commands, in its order
};

// The ten plug-ins with commands, in manifest key order.
const std::vector<PluginCommands>& plugin_commands();

// The default set of the manifest "core": references to the core plug-ins' default sets.
const std::vector<std::string_view>& core_default_members();

}  // namespace vantorelle::config
