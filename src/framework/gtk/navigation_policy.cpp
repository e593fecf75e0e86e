#include "framework/gtk/navigation_policy.h"

#include "framework/gtk/navigation/navigation_gate.h"

namespace vantorelle::framework::gtk {
namespace {

std::string request_uri(WebKitPolicyDecision* decision) {
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const gchar* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
  return uri != nullptr ? uri : "";
}

}  // namespace

gboolean decide_navigation_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                  WebKitPolicyDecisionType type, const NavigationQuestion& ask) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
      // The engine goes on; the navigation gate asks the hook before a top-level load leaves the
      // web process, and never for a sub-frame.
      (void)answer_navigation_action(view, decision);
      return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      // No page opens a window; the hook hears of the address as of any top-level navigation.
      if (ask)
        (void)ask(request_uri(decision));
      webkit_policy_decision_ignore(decision);
      return TRUE;
    default:
      return FALSE;  // responses: the engine's default
  }
}

}  // namespace vantorelle::framework::gtk
