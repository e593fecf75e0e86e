/*
 * Turns the permission manifests into the table of commands that may be called. It starts from the
 * default set of the manifest "core", follows each reference there to another manifest, and looks
 * up the permissions that manifest's own default set names. Each command such a permission allows
 * becomes one key with a single grant for the window pattern. A reference or name that cannot be
 * resolved is a fatal error rather than a skipped entry.
 */
#include "config/access/grant_table.h"

#include <string>
#include <string_view>

#include "support/core/fault.h"

namespace vantorelle::config {
namespace {

constexpr std::string_view core_prefix = "core:";
constexpr std::string_view default_suffix = ":default";

framework::GrantedCommand main_window_grant() {
  auto pattern = framework::WildcardPattern::compile(granted_window);
  if (!pattern)
    support::fatal("cannot compile the window pattern: " + pattern.message());
  framework::GrantedCommand grant;
  grant.context = framework::CallContext::local();
  grant.window_patterns.push_back(std::move(*pattern));
  return grant;
}

const framework::AccessManifest& manifest_named(const framework::ManifestTable& manifests,
                                                const std::string& name) {
  auto it = manifests.find(name);
  if (it == manifests.end())
    support::fatal("no permission manifest '" + name + "'");
  return it->second;
}

}  // namespace

framework::GrantTable built_in_grants(const framework::ManifestTable& manifests) {
  framework::GrantTable grants;
  const framework::AccessManifest& core = manifest_named(manifests, "core");
  for (const std::string& reference : core.default_set->members) {
    // "core:<plug-in>:default" → the manifest "core:<plug-in>", whose commands are keyed
    // "plugin:<plug-in>|<command>".
    std::string_view text(reference);
    if (!text.starts_with(core_prefix) || !text.ends_with(default_suffix))
      support::fatal("unexpected member '" + reference + "' of the core default set");
    // Only the view shrinks, so `reference` stays whole for messages. For "core:app:default",
    // cutting 8 characters leaves the manifest key "core:app", and skipping the first 5 leaves
    // "app", so its commands get keys that start with "plugin:app|".
    text.remove_suffix(default_suffix.size());
    std::string manifest_name(text);
    std::string plugin(text.substr(core_prefix.size()));
    const framework::AccessManifest& manifest = manifest_named(manifests, manifest_name);
    for (const std::string& member : manifest.default_set->members) {
      auto entry = manifest.permissions.find(member);
      if (entry == manifest.permissions.end())
        support::fatal("no permission '" + member + "' in '" + manifest_name + "'");
      for (const std::string& command : entry->second.allowed_commands) {
        // A command allowed by two permissions still ends up with one grant: the later one
        // replaces the earlier, and both are built the same way.
        grants.allowed.insert_or_assign(
            "plugin:" + plugin + "|" + command,
            std::vector<framework::GrantedCommand>{main_window_grant()});
      }
    }
  }
  return grants;
}

}  // namespace vantorelle::config
