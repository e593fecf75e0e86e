#pragma once
// What becomes of a command that a page calls: dropped when it lacks the invocation key, refused
// by the grants, or handed to a plug-in or to the program's own command handler.

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "framework/access/access_authority.h"
#include "framework/access/invocation_key.h"

namespace vantorelle::framework {

inline constexpr std::string_view plugin_command_prefix = "plugin:";

struct CallRequest {
  std::optional<std::string> key;  // as the call carried it
  std::string command;             // the whole name, as the page sent it
  std::string window_label;
  std::string webview_label;
  CallOrigin origin;
};

// Neither run nor refused: the caller writes a diagnostic line and answers nothing.
struct CallDropped {};
struct CallRefused {
  std::string message;
};
struct PluginCall {
  std::string plugin;
  std::string command;
  std::vector<GrantedCommand> grants;  // empty when the grants were not consulted
};
struct ProgramCall {
  std::string command;
};
using CallVerdict = std::variant<CallDropped, CallRefused, PluginCall, ProgramCall>;

// The decision for one call. Without an authority no command is granted.
CallVerdict decide_call(const AccessAuthority* authority, const InvocationKey& key,
                        const CallRequest& request);

std::string not_allowed_message(std::string_view command);

// Splits "plugin:<plug-in>|<command>[|...]" into the plug-in and the command; the caller has
// checked the prefix.
std::pair<std::string, std::string> split_plugin_command(std::string_view name);

}  // namespace vantorelle::framework
