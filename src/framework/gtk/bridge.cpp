/*
 * Carries text from a script in an isolated world of the page to the host, and scripts and replies
 * back into a world. attach_bridge notes the world on the record, connects the signal and installs
 * the user script; on_script_message then hands messages to the record's callback together with a
 * reply function. The record's address is the signal's data, so detach_bridge has to run before
 * the record is destroyed.
 */
#include "framework/gtk/bridge.h"

#include <memory>

namespace vantorelle::framework::gtk {
namespace {

using Record = GtkBackend::WindowRecord;
using Done = std::function<void(support::Result<std::string>)>;

void on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  auto* record = static_cast<Record*>(data);
  // detach_bridge empties the world, so a message that still arrives afterwards is dropped here.
  if (!record->events.on_bridge_message || record->bridge_world.empty())
    return;
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  // The bridge script posts text; anything else did not come from it and carries no key.
  std::string message;
  if (value != nullptr && jsc_value_is_string(value)) {
    char* text = jsc_value_to_string(value);
    message = text != nullptr ? text : "";
    g_free(text);
  }
  // The host decides by the address the web view shows now, not by what the message says.
  const gchar* uri = webkit_web_view_get_uri(record->view);
  // The reply goes to the view's current page, whenever it comes; it keeps the view alive.
  std::shared_ptr<WebKitWebView> view(WEBKIT_WEB_VIEW(g_object_ref(record->view)),
                                      [](WebKitWebView* v) { g_object_unref(v); });
  // Copied, like the view reference, because the reply may be called after the record is gone; it
  // must not reach through `record`.
  std::string world = record->bridge_world;
  auto reply = [view, world](const std::string& script) {
    evaluate_in_world(view.get(), world, script);
  };
  record->events.on_bridge_message(uri != nullptr ? uri : "", message, reply);
}

}  // namespace

void attach_bridge(Record& record, const PageBridge& bridge) {
  WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(record.view);
  record.bridge_world = bridge.world;
  // Connected before the handler is registered, so no message comes unheard.
  std::string signal = "script-message-received::" + bridge.handler;
  // detach_bridge finds this handler again by the same pointer, so the record must keep its
  // address while connected.
  g_signal_connect(manager, signal.c_str(), G_CALLBACK(on_script_message), &record);
  webkit_user_content_manager_register_script_message_handler_in_world(
      manager, bridge.handler.c_str(), bridge.world.c_str());

  // The array borrows the strings of `bridge.allowed_urls` and ends with a null pointer: two
  // addresses make three entries.
  std::vector<const gchar*> allowed;
  for (const std::string& url : bridge.allowed_urls)
    allowed.push_back(url.c_str());
  allowed.push_back(nullptr);
  WebKitUserScript* script = webkit_user_script_new_for_world(
      bridge.script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, bridge.world.c_str(), allowed.data(), nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
}

void detach_bridge(Record& record) {
  if (record.view == nullptr)
    return;
  WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(record.view);
  g_signal_handlers_disconnect_by_data(manager, &record);
  record.bridge_world.clear();
}

// No completion callback is passed, so a script that fails is not reported to the caller.
void evaluate_in_world(WebKitWebView* view, const std::string& world, const std::string& script) {
  webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()),
                                      world.c_str(), nullptr, nullptr, nullptr, nullptr);
}

void evaluate_in_world_for_result(WebKitWebView* view, const std::string& world,
                                  const std::string& script, Done done) {
  // The C callback takes a single pointer, so `done` moves to the heap; the callback below takes
  // ownership and frees it after its one call, on success and on failure.
  auto* pending = new Done(std::move(done));
  webkit_web_view_evaluate_javascript(
      view, script.c_str(), static_cast<gssize>(script.size()),
      world.empty() ? nullptr : world.c_str(), nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Done> callback(static_cast<Done*>(data));
        GError* error = nullptr;
        JSCValue* value =
            webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
        if (value == nullptr) {
          std::string message = error != nullptr ? error->message : "evaluation failed";
          if (error != nullptr)
            g_error_free(error);
          (*callback)(support::Error{message});
          return;
        }
        // undefined has no JSON form, so it is handed on as the text null, as is a value that
        // cannot be converted. A script that yields 2 gives the text 2.
        char* json = jsc_value_is_undefined(value) ? nullptr : jsc_value_to_json(value, 0);
        std::string text = json != nullptr ? json : "null";
        g_free(json);
        g_object_unref(value);
        (*callback)(std::move(text));
      },
      pending);
}

}  // namespace vantorelle::framework::gtk
