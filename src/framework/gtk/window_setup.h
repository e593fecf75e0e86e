#pragma once
// Turning a window record into a GTK window and web view.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "framework/context.h"
#include "framework/window_settings.h"

namespace vantorelle::framework::gtk {

// Size, minimum and maximum size, resizability, decorations and placement.
void apply_geometry(GtkWindow* window, const WindowSettings& settings);
void apply_icon(GtkWindow* window, const Image& icon);
void apply_web_settings(WebKitWebView* view, const WindowSettings& settings);
// Makes a visible, not minimised window the foreground window. X applies a restore asynchronously,
// so a window whose restore was just requested counts as not minimised.
void focus_window(GtkWindow* window, bool restore_requested);

}  // namespace vantorelle::framework::gtk
