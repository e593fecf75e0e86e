// The navigation extension WebKit loads into every web process (see docs/navigation.md).

#include <webkit2/webkit-web-extension.h>

#include <string_view>

#include "framework/gtk/navigation/gate_protocol.h"
#include "framework/gtk/navigation/web_extension/page_gate.h"
#include "framework/gtk/navigation/web_extension/quiet_logs.h"

namespace {

namespace nav = vantorelle::framework::gtk::navigation;

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer world) {
  nav::guard_page(page, static_cast<WebKitScriptWorld*>(world));
}

bool is_our_view(const GVariant* user_data) {
  auto* data = const_cast<GVariant*>(user_data);
  return data != nullptr && g_variant_is_of_type(data, G_VARIANT_TYPE_STRING) &&
         std::string_view(g_variant_get_string(data, nullptr)) == nav::kProtocolTag;
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(
    WebKitWebExtension* extension, const GVariant* user_data) {
  nav::quiet_web_process_logs();
  if (!is_our_view(user_data))
    return;  // a stale or foreign extension opens no channel, so nothing navigates unasked
  // The gate's own scripts run in a world of their own, out of reach of the page's scripts.
  WebKitScriptWorld* world = webkit_script_world_new_with_name("vantorelle-navigation");
  g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), world);
}
