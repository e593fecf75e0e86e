/*
 * Drives one web view behind the navigation gate and records what becomes of its navigations. A
 * load or a click starts a navigation; the gate's callback and the signal handlers then append to
 * the session's lists while the main loop runs, so a caller waits with run_until before reading
 * them. The callbacks hold a raw pointer to the session, which therefore must stay at one address
 * while the view is in use.
 */
#include "gate_session.h"

#include "framework/gtk/navigation/navigation_gate.h"

namespace vantorelle::testing {
namespace {

// Only a guard against a hang; every wait ends on an event long before.
constexpr guint kHangGuardMilliseconds = 20000;

// Works for new-window decisions too, since WebKit uses the same decision class for both. A null
// address becomes an empty string because std::string cannot be built from a null pointer.
std::string request_uri(WebKitPolicyDecision* decision) {
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  return uri != nullptr ? uri : "";
}

std::string view_uri(WebKitWebView* view) {
  const gchar* uri = webkit_web_view_get_uri(view);
  return uri != nullptr ? uri : "";
}

}  // namespace

GateSession::GateSession(WebKitWebContext* context, std::set<std::string> refused)
    : refused_(std::move(refused)) {
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window_), 800, 600);
  view_ = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context));
  // The container takes over the view's floating reference, so view_ is a borrowed pointer that
  // must not be used once the window is destroyed.
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  framework::gtk::attach_navigation_gate(view_, [this](const std::string& uri) {
    // Recorded before the lookup, so asked_ holds refused addresses as well as allowed ones. The
    // lookup compares whole strings: a differing query is a different address.
    asked_.push_back(uri);
    if (refused_.count(uri) == 0)
      return true;
    // Handed to the page while its web process still waits for this answer.
    const std::string script = "document.documentElement.dataset.refused = '" + uri + "';";
    webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr,
                                        nullptr, nullptr);
    return false;
  });
  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view_, "load-failed", G_CALLBACK(on_load_failed), this);
  gtk_widget_show_all(window_);
}

GateSession::~GateSession() {
  // Matches the three signal handlers by their data pointer. This comes first so that signals sent
  // while the window is torn down do not reach the session.
  g_signal_handlers_disconnect_by_data(view_, this);
  gtk_widget_destroy(window_);
}

gboolean GateSession::on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                       WebKitPolicyDecisionType type, gpointer self) {
  auto* session = static_cast<GateSession*>(self);
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
      // Both outcomes return TRUE, which stops WebKit's default handler from deciding a second
      // time. A false answer only adds to the count.
      if (!framework::gtk::answer_navigation_action(view, decision))
        ++session->unguarded_decisions_;
      return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      session->new_windows_.push_back(request_uri(decision));
      webkit_policy_decision_ignore(decision);
      return TRUE;
    // Response decisions are left to WebKit's default handling.
    default:
      return FALSE;
  }
}

void GateSession::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
  // WebKit also sends this event after a failed load, so an entry in finished_ does not by itself
  // mean success; failures_ has to be read with it.
  if (event == WEBKIT_LOAD_FINISHED)
    static_cast<GateSession*>(self)->finished_.push_back(view_uri(view));
}

gboolean GateSession::on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* failing_uri, GError*,
                                     gpointer self) {
  static_cast<GateSession*>(self)->failures_.push_back(failing_uri != nullptr ? failing_uri : "");
  return TRUE;  // no error page
}

void GateSession::load(const std::string& uri) {
  webkit_web_view_load_uri(view_, uri.c_str());
}

bool GateSession::run_until(const std::function<bool()>& done) {
  bool expired = false;
  // The guard is a main-loop source because the iteration below blocks: with no other event due,
  // only a source that fires can wake it and let the loop see `expired`.
  const guint guard = g_timeout_add(
      kHangGuardMilliseconds,
      [](gpointer flag) {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      &expired);
  while (!done() && !expired)
    g_main_context_iteration(nullptr, TRUE);
  // A guard that fired has already removed itself, and removing it again would be a GLib error.
  // One that has not fired must go now, because it points at a local.
  if (!expired)
    g_source_remove(guard);
  // Asked once more, so a condition met in the same iteration in which the guard fired still
  // counts as success.
  return done();
}

std::string GateSession::evaluate(const std::string& script) {
  struct Outcome {
    bool done = false;
    std::string text;
  } outcome;
  webkit_web_view_evaluate_javascript(
      view_, script.c_str(), -1, nullptr, nullptr, nullptr,
      [](GObject* view, GAsyncResult* result, gpointer data) {
        auto* out = static_cast<Outcome*>(data);
        JSCValue* value =
            webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
        // A script that throws gives a null value and leaves the text empty. Otherwise the value
        // is converted as JavaScript's String() would: `1 + 1` gives "2", and undefined gives
        // "undefined".
        if (value != nullptr) {
          gchar* text = jsc_value_to_string(value);
          out->text = text;
          g_free(text);
          g_object_unref(value);
        }
        out->done = true;
      },
      &outcome);
  run_until([&] { return outcome.done; });
  return outcome.text;
}

// Builds a motion, a press and a release of button 1 and passes them to GTK in that order, as for
// real input. The coordinates are relative to the view's own GDK window, which exists only once
// the widget is realized; the constructor's gtk_widget_show_all sees to that.
void GateSession::click(int x, int y) {
  GdkWindow* target = gtk_widget_get_window(GTK_WIDGET(view_));
  GdkDevice* pointer =
      gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
  for (GdkEventType type : {GDK_MOTION_NOTIFY, GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
    GdkEvent* event = gdk_event_new(type);
    if (type == GDK_MOTION_NOTIFY) {
      // gdk_event_free drops the event's window reference, so each event needs to take one of its
      // own.
      event->motion.window = GDK_WINDOW(g_object_ref(target));
      event->motion.x = x;
      event->motion.y = y;
      event->motion.time = GDK_CURRENT_TIME;
    } else {
      event->button.window = GDK_WINDOW(g_object_ref(target));
      event->button.x = x;
      event->button.y = y;
      event->button.button = 1;
      event->button.time = GDK_CURRENT_TIME;
    }
    gdk_event_set_device(event, pointer);
    gtk_main_do_event(event);
    gdk_event_free(event);
  }
}

}  // namespace vantorelle::testing
