#pragma once
// One web view in a window, wired to the navigation gate the way the GTK backend wires it: the
// policy question for navigations goes to answer_navigation_action, new-window requests are
// recorded and refused, and the gate's question is answered from a list of refused addresses. Like
// the shell's hook, a refusal runs a script in the page at once (it marks the page's root element
// with data-refused).

#include <webkit2/webkit2.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace vantorelle::testing {

class GateSession {
 public:
  GateSession(WebKitWebContext* context, std::set<std::string> refused);
  ~GateSession();
  GateSession(const GateSession&) = delete;
  GateSession& operator=(const GateSession&) = delete;

  void load(const std::string& uri);
  // Runs the main loop until `done` holds; false when it does not within the hang guard.
  static bool run_until(const std::function<bool()>& done);
  // The result of `script` in the main frame, as text.
  std::string evaluate(const std::string& script);
  // A real mouse click at (x, y) in the view.
  void click(int x, int y);

  // The addresses the gate asked about, in order.
  const std::vector<std::string>& asked() const { return asked_; }
  // New-window requests, which never reach the gate.
  const std::vector<std::string>& new_windows() const { return new_windows_; }
  // Navigation decisions refused because the view's web process ran no extension.
  int unguarded_decisions() const { return unguarded_decisions_; }
  // Finished main-frame loads, and the view's address at each.
  const std::vector<std::string>& finished() const { return finished_; }
  // Failed main-frame loads that were not the gate's refusals.
  const std::vector<std::string>& failures() const { return failures_; }

  WebKitWebView* view() const { return view_; }

 private:
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType,
                                   gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent, gpointer self);
  static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer self);

  std::set<std::string> refused_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  std::vector<std::string> asked_;
  std::vector<std::string> new_windows_;
  std::vector<std::string> finished_;
  std::vector<std::string> failures_;
  int unguarded_decisions_ = 0;
};

}  // namespace vantorelle::testing
