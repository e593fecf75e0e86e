#pragma once
// The page-to-host bridge on WebKitGTK: the bridge script as a user script of the web view's
// content manager, in its isolated world, top frame only, for the built-in pages only; the world's
// message handler; and script evaluation in that world. It carries messages and decides nothing.

#include <functional>
#include <string>

#include "framework/gtk/gtk_backend.h"

namespace vantorelle::framework::gtk {

// Installs `bridge` into the record's web view, before its first page loads. Messages go to the
// record's `events.on_bridge_message`.
void attach_bridge(GtkBackend::WindowRecord& record, const PageBridge& bridge);
// Disconnects the record from its web view's messages; the record is about to go.
void detach_bridge(GtkBackend::WindowRecord& record);

// Evaluates `script` in the world `world` of the view's current page (no result).
void evaluate_in_world(WebKitWebView* view, const std::string& world, const std::string& script);
// The same, handing the result as JSON text (or the error) to `done` later; an empty `world` is
// the page's own.
void evaluate_in_world_for_result(WebKitWebView* view, const std::string& world,
                                  const std::string& script,
                                  std::function<void(support::Result<std::string>)> done);

}  // namespace vantorelle::framework::gtk
