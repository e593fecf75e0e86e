/*
 * Builds the script that carries calls from a page to the host, and translates between that
 * script's messages and the host's types. A call enters as a window event, gets a number from the
 * script's own counter and is posted as JSON with the key. parse_bridge_message turns that text
 * into a BridgeMessage for AppCore::page_message. The answer travels back as a small script
 * calling __vantorelleSettle, which looks the number up, forgets it and dispatches the reply event
 * with the page's own id.
 */
#include "framework/page_bridge.h"

#include "framework/asset_protocol.h"
#include "support/core/fault_switch.h"

namespace vantorelle::framework {
namespace {

// Runs in the bridge's isolated world at document start, top frame only. The key lives in this
// closure: the page world shares the DOM but not this world's objects, so it can reach the host
// only through the invoke event, and never sees the key.
constexpr std::string_view bridge_script_template = R"JS((function () {
  'use strict';
  var key = @KEY@;
  var handler = window.webkit.messageHandlers[@HANDLER@];
  var pending = new Map();
  var next = 0;
  function reply(pageId, ok, value) {
    var answer = ok ? { id: pageId, ok: true, value: value } : { id: pageId, ok: false, error: value };
    window.dispatchEvent(new CustomEvent(@REPLY@, { detail: JSON.stringify(answer) }));
  }
  Object.defineProperty(globalThis, '__vantorelleSettle', {
    value: function (id, ok, value) {
      if (!pending.has(id)) return;
      var pageId = pending.get(id);
      pending.delete(id);
      reply(pageId, ok, value);
    }
  });
  window.addEventListener(@INVOKE@, function (event) {
    if (event.target !== window || typeof event.detail !== 'string') return;
    var call;
    try { call = JSON.parse(event.detail); } catch (e) { return; }
    if (call === null || typeof call !== 'object' || typeof call.cmd !== 'string') return;
    var pageId = call.id === undefined ? null : call.id;
    var args = call.args === undefined ? {} : call.args;
    if (args === null || typeof args !== 'object' || Array.isArray(args)) {
      reply(pageId, false, 'command arguments must be an object');
      return;
    }
    var id = ++next;
    pending.set(id, pageId);
    handler.postMessage(JSON.stringify({ key: key, id: id, cmd: call.cmd, args: args }));
  });
})();
)JS";

// A JSON string, quotes included, serves as a JavaScript literal. The replace handler swaps
// invalid UTF-8 for U+FFFD, where the default handler would throw.
std::string js_string(std::string_view text) {
  return nlohmann::json(std::string(text))
      .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void replace_all(std::string& text, std::string_view marker, const std::string& value) {
  // The search resumes after the inserted value, so a value containing its own marker is not
  // expanded again and the loop ends.
  for (std::size_t at = text.find(marker); at != std::string::npos;
       at = text.find(marker, at + value.size())) {
    text.replace(at, marker.size(), value);
  }
}

// JavaScript numbers are doubles, exact for integers up to 9007199254740991; beyond that, 2^53 and
// 2^53 + 1 become the same number.
constexpr std::uint64_t largest_exact_id = (std::uint64_t{1} << 53) - 1;

}  // namespace

support::Result<InvocationKey> make_invocation_key() {
  if (support::fault_requested("known-invocation-key"))
    return InvocationKey::from_text(std::string(known_test_invocation_key));
  return InvocationKey::generate();
}

PageBridge make_page_bridge(const InvocationKey& key) {
  std::string script(bridge_script_template);
  replace_all(script, "@KEY@", js_string(key.text()));
  replace_all(script, "@HANDLER@", js_string(bridge_handler));
  replace_all(script, "@REPLY@", js_string(bridge_reply_event));
  replace_all(script, "@INVOKE@", js_string(bridge_invoke_event));
  std::string pages = std::string(asset_scheme) + "://" + std::string(asset_host) + "/*";
  return PageBridge{std::string(bridge_world),
                    std::string(bridge_handler),
                    std::move(script),
                    {std::move(pages)}};
}

BridgeMessage parse_bridge_message(std::string_view text) {
  BridgeMessage message;
  // With exceptions off, bad JSON yields a discarded value, which is not an object and so returns
  // the default message.
  nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
  if (!parsed.is_object())
    return message;
  // The key is read before the shape checks, so a malformed message still carries it and
  // page_message can tell a keyless call from a malformed one.
  auto key = parsed.find("key");
  if (key != parsed.end() && key->is_string())
    message.key = key->get<std::string>();

  auto id = parsed.find("id");
  auto command = parsed.find("cmd");
  auto args = parsed.find("args");
  // Only non-negative integers parse as unsigned, so -1 and 1.0 are refused as ids. Absent args
  // are fine and leave the default empty object.
  if (id == parsed.end() || !id->is_number_unsigned() || command == parsed.end() ||
      !command->is_string() || (args != parsed.end() && !args->is_object())) {
    return message;
  }
  message.id = id->get<std::uint64_t>();
  if (message.id > largest_exact_id)
    return message;  // the script could not tell it from its neighbours
  message.command = command->get<std::string>();
  if (args != parsed.end())
    message.args = std::move(*args);
  // Set last, so every early return above leaves the message marked as not well formed.
  message.well_formed = true;
  return message;
}

// For id 7 and value true, the script ends in __vantorelleSettle(7, true, true). The && guard
// makes it do nothing in a world where the bridge script has not run.
std::string bridge_success_script(std::uint64_t id, const nlohmann::json& value) {
  return "globalThis.__vantorelleSettle && globalThis.__vantorelleSettle(" + std::to_string(id) +
         ", true, " + value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + ");";
}

std::string bridge_error_script(std::uint64_t id, std::string_view error) {
  return "globalThis.__vantorelleSettle && globalThis.__vantorelleSettle(" + std::to_string(id) +
         ", false, " + js_string(error) + ");";
}

}  // namespace vantorelle::framework
