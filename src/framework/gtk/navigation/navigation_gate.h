#pragma once
// The navigation gate: the framework's navigation hook hears of every top-level navigation of a web
// view before anything of it leaves the web process, and never of a sub-frame navigation.
//
// WebKitGTK asks "decide-policy" for sub-frames too and does not say which frame navigates, and the
// web process learns nothing of a navigation before that question is answered. So the policy
// question is answered at once, and the hook is asked later, at the first point where the frame is
// known: an extension in every web process holds back each request that may be the main frame's
// document load (and each start of an "about:" page in the main frame) until the view answers, and
// the view knows the main frame's document load because WebKit reports it as the view's main
// resource before the request is sent. See docs/navigation.md.

#include <webkit2/webkit2.h>

#include <filesystem>
#include <functional>
#include <string>

#include "support/core/result.h"

namespace vantorelle::framework::gtk {

// The folder WebKit loads the navigation extension from: "web-extensions" beside the executable,
// in the build tree and in an installation alike.
support::Result<std::filesystem::path> navigation_extension_folder();

// Makes every web process of `context` load the navigation extension from `folder`. Call once,
// right after creating the context and before any of its views loads anything. Fails when
// `folder` does not hold the extension.
support::Result<void> prepare_navigation_gate(WebKitWebContext* context,
                                              const std::filesystem::path& folder);

// Asked on the main thread before each top-level navigation of a view, with the address about to
// be loaded (after a server redirect, the new address); true lets the navigation go on.
using TopLevelQuestion = std::function<bool(const std::string& uri)>;

// Starts policing `view` with `ask`. Call once per view, after its settings are final and before
// it loads anything. The gate connects to the view's "load-failed" and swallows the reports of the
// loads it refused (see is_gate_refusal); handlers connected before it see them too.
void attach_navigation_gate(WebKitWebView* view, TopLevelQuestion ask);

// The answer to a WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION decision of a view with a gate:
// lets the engine go on, since the gate asks the hook later, before the load leaves the web
// process. Refuses instead, and gives false, while the view's web process runs no navigation
// extension, so that no top-level navigation passes unasked.
bool answer_navigation_action(WebKitWebView* view, WebKitPolicyDecision* decision);

// True for a "load-failed" report of a load the gate refused: its failing address is empty.
bool is_gate_refusal(const gchar* failing_uri);

}  // namespace vantorelle::framework::gtk
