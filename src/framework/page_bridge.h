#pragma once
// The page-to-host bridge's wire: the script that runs in the bridge's isolated world of built-in
// pages, the messages it posts to the host, and the scripts the host answers with. docs/bridge.md
// describes the design.

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "framework/access/invocation_key.h"
#include "framework/backend.h"

namespace vantorelle::framework {

inline constexpr std::string_view bridge_world = "vantorelle-bridge";
inline constexpr std::string_view bridge_handler = "vantorelleBridge";
// The page world's side: a page dispatches `invoke_event` on its window with a JSON text as
// detail, {"id": any, "cmd": text, "args": object}, and hears `reply_event` with
// {"id": ..., "ok": true, "value": ...} or {"id": ..., "ok": false, "error": text}.
inline constexpr std::string_view bridge_invoke_event = "vantorelle:invoke";
inline constexpr std::string_view bridge_reply_event = "vantorelle:reply";

inline constexpr std::string_view keyless_call_line =
    "vantorelle: a page called a command without the invocation key; the call was dropped";
inline constexpr std::string_view malformed_call_line =
    "vantorelle: a page sent a malformed command call; the call was dropped";

// The key a test executable's tests know, when they ask for it through the fault switch
// "known-invocation-key"; the shipped program never uses it.
inline constexpr std::string_view known_test_invocation_key =
    "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// A new key for this process.
support::Result<InvocationKey> make_invocation_key();

// The bridge for the built-in pages, carrying `key`.
PageBridge make_page_bridge(const InvocationKey& key);

// One message of the bridge script. `key` is absent when the message did not carry one; a message
// that is not well formed has no usable id, command or arguments.
struct BridgeMessage {
  std::optional<std::string> key;
  bool well_formed = false;
  std::uint64_t id = 0;
  std::string command;
  nlohmann::json args = nlohmann::json::object();
};

BridgeMessage parse_bridge_message(std::string_view text);

// The host's answers, as scripts for the bridge's world.
std::string bridge_success_script(std::uint64_t id, const nlohmann::json& value);
std::string bridge_error_script(std::uint64_t id, std::string_view error);

}  // namespace vantorelle::framework
