/*
 * Builds the manifest table from the plain command lists: "core" gets only a default set of
 * references, and each plug-in gets a default set plus an allow and a deny entry per command.
 * Default-set members and permission keys both come from permission_identifier, which is what lets
 * a member be looked up later in its manifest's permissions.
 */
#include "config/access/manifest_table.h"

#include "config/access/plugin_commands.h"

namespace vantorelle::config {
namespace {

framework::PermissionGroup default_set(std::vector<std::string> members) {
  return framework::PermissionGroup{"default", "", std::move(members)};
}

// The two entries of one command: one allows it, one denies it, nothing else.
void insert_pair(std::map<std::string, framework::PermissionEntry>& permissions,
                 std::string_view command) {
  framework::PermissionEntry allow;
  allow.identifier = permission_identifier("allow-", command);
  allow.allowed_commands = {std::string(command)};
  framework::PermissionEntry deny;
  deny.identifier = permission_identifier("deny-", command);
  deny.denied_commands = {std::string(command)};
  // The keys are copied out first, because the entries that own these strings are moved into the
  // map.
  std::string allow_key = allow.identifier;
  std::string deny_key = deny.identifier;
  permissions.insert_or_assign(std::move(allow_key), std::move(allow));
  permissions.insert_or_assign(std::move(deny_key), std::move(deny));
}

}  // namespace

std::string permission_identifier(std::string_view prefix, std::string_view command) {
  std::string identifier(prefix);
  // With the prefix "allow-", a command "set_title" becomes "allow-set-title". Two commands that
  // differ only in "_" against "-" would share one identifier, and the later pair would replace
  // the earlier in the map.
  for (char c : command)
    identifier.push_back(c == '_' ? '-' : c);
  return identifier;
}

framework::ManifestTable built_in_manifests() {
  framework::ManifestTable table;

  framework::AccessManifest core;
  core.default_set = default_set(
      std::vector<std::string>(core_default_members().begin(), core_default_members().end()));
  table.insert_or_assign("core", std::move(core));

  for (const PluginCommands& plugin : plugin_commands()) {
    framework::AccessManifest manifest;
    std::vector<std::string> members;
    // The order of default_order is kept here, while the permissions map sorts its entries by key.
    for (std::string_view command : plugin.default_order)
      members.push_back(permission_identifier("allow-", command));
    manifest.default_set = default_set(std::move(members));
    for (std::string_view command : plugin.commands)
      insert_pair(manifest.permissions, command);
    table.insert_or_assign(std::string(plugin.manifest), std::move(manifest));
  }
  return table;
}

}  // namespace vantorelle::config
