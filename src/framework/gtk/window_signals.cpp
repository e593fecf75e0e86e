/*
 * Connects a window record to its GTK and WebKit signals and passes them on to the record's hooks,
 * the bridge and the deferred scripts. The handlers hold the record's address, so the record must
 * stay in place until the window is destroyed. Destruction then disconnects these handlers,
 * detaches the bridge and last hands the label to the caller's callback.
 */
#include "framework/gtk/window_signals.h"

#include "framework/gtk/bridge.h"
#include "framework/gtk/navigation_policy.h"

namespace vantorelle::framework::gtk {
namespace {

using Record = GtkBackend::WindowRecord;

struct Destroyed {
  Record* record;
  std::function<void(const std::string&)> callback;
};

gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  auto* record = static_cast<Record*>(data);
  // The window is no longer minimised, so a pending restore is settled; left set, the flag would
  // make a later minimise look like a restore on its way.
  if ((event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) == 0)
    record->restore_requested = false;
  return FALSE;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* record = static_cast<Record*>(data);
  // A refused navigation has been torn down once the page that stays reports its load finished.
  if (event == WEBKIT_LOAD_FINISHED && record->refusal_ending)
    GtkBackend::run_deferred_scripts(*record);
  // Tested only after the deferred scripts, which must run even when no page-load hook is set.
  if (!record->events.on_page_load)
    return;
  const gchar* uri = webkit_web_view_get_uri(view);
  std::string address = uri != nullptr ? uri : "";
  if (event == WEBKIT_LOAD_STARTED)
    record->events.on_page_load(address, PageLoadEvent::Started);
  if (event == WEBKIT_LOAD_FINISHED)
    record->events.on_page_load(address, PageLoadEvent::Finished);
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
  // No window is ever opened for a page; the hook still hears of the address.
  auto* record = static_cast<Record*>(data);
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const gchar* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
  if (uri != nullptr && record->events.on_navigation)
    record->events.on_navigation(uri);
  // Null tells WebKit that there is no new view; the hook's answer plays no part.
  return nullptr;
}

gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
  auto* record = static_cast<Record*>(data);
  return decide_navigation_policy(view, decision, type, record->events.on_navigation);
}

void on_destroy(GtkWidget*, gpointer data) {
  auto* destroyed = static_cast<Destroyed*>(data);
  Record* record = destroyed->record;
  // These calls match on the record pointer, so on_destroy itself, connected with the Destroyed
  // object as its data, stays connected.
  g_signal_handlers_disconnect_by_data(record->view, record);
  g_signal_handlers_disconnect_by_data(record->window, record);
  detach_bridge(*record);
  auto callback = std::move(destroyed->callback);
  // Copied because the record goes away during the callback: a reference to its own label could
  // dangle while the callback still used it.
  std::string label = record->label;
  callback(label);  // the record is gone after this
}

}  // namespace

void connect_window_signals(Record& record,
                            std::function<void(const std::string& label)> on_destroyed) {
  g_signal_connect(record.window, "window-state-event", G_CALLBACK(on_window_state), &record);
  g_signal_connect(record.view, "load-changed", G_CALLBACK(on_load_changed), &record);
  g_signal_connect(record.view, "create", G_CALLBACK(on_create), &record);
  g_signal_connect(record.view, "decide-policy", G_CALLBACK(on_decide_policy), &record);
  if (const auto& bridge = record.backend->page_bridge())
    attach_bridge(record, *bridge);
  auto* destroyed = new Destroyed{&record, std::move(on_destroyed)};
  g_signal_connect_data(
      record.window, "destroy", G_CALLBACK(on_destroy), destroyed,
      [](gpointer data, GClosure*) { delete static_cast<Destroyed*>(data); }, G_CONNECT_DEFAULT);
}

}  // namespace vantorelle::framework::gtk
