#pragma once
// Permission manifests: for each plug-in, the permissions offered for its commands and its default
// set. They record what exists; whether a page may run a command is decided from the grants alone.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vantorelle::framework {

// One permission: the commands it allows or denies.
struct PermissionEntry {
  std::string identifier;
  std::optional<std::string> description;
  std::vector<std::string> allowed_commands;
  std::vector<std::string> denied_commands;
  std::optional<std::vector<nlohmann::json>> scope_allowed;
  std::optional<std::vector<nlohmann::json>> scope_denied;
  std::optional<std::vector<std::uint8_t>> platforms;  // platform codes
  std::optional<std::uint64_t> version;                // never zero when present

  friend bool operator==(const PermissionEntry&, const PermissionEntry&) = default;
};

// A named set of permissions. A member is an entry of the same manifest or a reference to a group
// of another manifest ("<plug-in>:<group>", e.g. "core:app:default").
struct PermissionGroup {
  std::string identifier;
  std::string description;
  std::vector<std::string> members;

  friend bool operator==(const PermissionGroup&, const PermissionGroup&) = default;
};

struct AccessManifest {
  std::optional<PermissionGroup> default_set;
  std::optional<nlohmann::json> scope_schema;
  std::map<std::string, PermissionEntry> permissions;  // by identifier, byte order
  std::map<std::string, PermissionGroup> groups;       // sets other than the default set
};

// One manifest per plug-in name, in byte order of the names.
using ManifestTable = std::map<std::string, AccessManifest>;

}  // namespace vantorelle::framework
