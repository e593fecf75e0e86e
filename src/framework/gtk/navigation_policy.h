#pragma once
// The web view's policy questions, answered by the framework's navigation hook for top-level
// navigations.

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

namespace vantorelle::framework::gtk {

using NavigationQuestion = std::function<bool(const std::string& uri)>;

// Answers one "decide-policy" signal; gives TRUE when it took the decision.
gboolean decide_navigation_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                  WebKitPolicyDecisionType type, const NavigationQuestion& ask);

}  // namespace vantorelle::framework::gtk
