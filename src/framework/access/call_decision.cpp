/*
 * Turns one page call into a verdict without running anything. The order matters: the key is
 * checked before the tables are consulted, and denials come before grants.
 */
#include "framework/access/call_decision.h"

namespace vantorelle::framework {

std::string not_allowed_message(std::string_view command) {
  return "Command " + std::string(command) + " not allowed by ACL";
}

std::pair<std::string, std::string> split_plugin_command(std::string_view name) {
  // Skips the prefix unchecked. "plugin:shop|buy|x" leaves "shop|buy|x", which gives "shop" and
  // "buy"; without a bar the command is empty.
  std::string_view rest = name.substr(plugin_command_prefix.size());
  std::size_t bar = rest.find('|');
  if (bar == std::string_view::npos)
    return {std::string(rest), std::string()};
  std::string_view command = rest.substr(bar + 1);
  command = command.substr(0, command.find('|'));
  return {std::string(rest.substr(0, bar)), std::string(command)};
}

CallVerdict decide_call(const AccessAuthority* authority, const InvocationKey& key,
                        const CallRequest& request) {
  if (!request.key || !key.matches(*request.key))
    return CallDropped{};

  const std::string& name = request.command;
  if (authority != nullptr && authority->denied(name, request.origin))
    return CallRefused{not_allowed_message(name)};

  const bool plugin = name.starts_with(plugin_command_prefix);
  // Local calls to the program's own commands skip the grants unless an app manifest exists.
  // Plug-in and remote calls always need one, so without an authority they are refused.
  const bool counts =
      plugin || request.origin.remote || (authority != nullptr && authority->has_app_manifest());
  std::optional<std::vector<GrantedCommand>> grants;
  if (counts) {
    if (authority != nullptr) {
      grants = authority->allowed_grants(name, request.window_label, request.webview_label,
                                         request.origin);
    }
    if (!grants)
      return CallRefused{not_allowed_message(name)};
  }

  if (!plugin)
    return ProgramCall{name};
  auto [plugin_name, command] = split_plugin_command(name);
  // Dereferencing is sound here, as a plug-in call always passes through the grant check above.
  return PluginCall{std::move(plugin_name), std::move(command), std::move(*grants)};
}

}  // namespace vantorelle::framework
