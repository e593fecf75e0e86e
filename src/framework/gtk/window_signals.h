#pragma once
// The signals of a window and its web view, turned into the framework's window events.

#include <functional>
#include <string>

#include "framework/gtk/gtk_backend.h"

namespace vantorelle::framework::gtk {

// Connects the window's and web view's signals, and the page-to-host bridge when the backend has
// one, to `record.events`; `on_destroyed` runs once the window is gone.
void connect_window_signals(GtkBackend::WindowRecord& record,
                            std::function<void(const std::string& label)> on_destroyed);

}  // namespace vantorelle::framework::gtk
