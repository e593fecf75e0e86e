// Commands that pages call through the bridge: the access decision, then the plug-in's command.
#include "framework/app_core.h"
#include "framework/asset_protocol.h"
#include "framework/page_bridge.h"
#include "platform/diagnostics.h"
#include "support/url/url.h"

namespace vantorelle::framework {
namespace {

// Local means served by the framework itself: the built-in pages on the asset host. Every other
// address, the local service's page included, is remote.
CallOrigin origin_of(const std::string& uri) {
  auto parsed = support::url::Url::parse(uri);
  if (parsed && parsed->scheme() == asset_scheme && parsed->host() == std::string(asset_host))
    return CallOrigin::local();
  return CallOrigin::from_remote(uri);
}

}  // namespace

void AppCore::page_message(const std::string& label, const std::string& uri,
                           const std::string& text,
                           const std::function<void(const std::string&)>& reply) {
  BridgeMessage message = parse_bridge_message(text);
  CallRequest request{message.key, message.command, label, label, origin_of(uri)};
  CallVerdict verdict = decide_call(context_->access.get(), invocation_key_, request);
  if (std::holds_alternative<CallDropped>(verdict)) {
    platform::write_diagnostic_line(keyless_call_line);
    return;
  }
  if (!message.well_formed) {
    platform::write_diagnostic_line(malformed_call_line);
    return;
  }
  support::Result<nlohmann::json> result = run_call(label, verdict, message.args);
  reply(result ? bridge_success_script(message.id, *result)
               : bridge_error_script(message.id, result.message()));
}

support::Result<nlohmann::json> AppCore::run_call(const std::string& label,
                                                  const CallVerdict& verdict,
                                                  const nlohmann::json& args) {
  if (const auto* refused = std::get_if<CallRefused>(&verdict))
    return support::Error{refused->message};
  if (const auto* own = std::get_if<ProgramCall>(&verdict)) {
    // The program's own command handler: a program built on this framework registers none.
    return support::Error{"Command " + own->command + " not found"};
  }
  const auto& call = std::get<PluginCall>(verdict);
  const Plugin* plugin = nullptr;
  for (const Plugin& candidate : plugins) {
    if (candidate.name == call.plugin) {
      plugin = &candidate;
      break;
    }
  }
  if (plugin == nullptr)
    return support::Error{"plugin " + call.plugin + " not found"};
  auto command = plugin->commands.find(call.command);
  if (command == plugin->commands.end())
    return support::Error{"Command " + call.command + " not found"};
  ApplicationHandle app(shared_from_this());
  try {
    return command->second(app, Webview{label, app}, args);
  } catch (const nlohmann::json::exception& fault) {
    // A command that trips over its arguments fails the call, not the program.
    return support::Error{std::string("command failed: ") + fault.what()};
  }
}

}  // namespace vantorelle::framework
