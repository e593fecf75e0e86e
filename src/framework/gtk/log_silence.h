#pragma once

namespace vantorelle::framework::gtk {

// Connects GLib's, GTK's and WebKit's log output (and g_print) to nothing.
void silence_toolkit_logs();

}  // namespace vantorelle::framework::gtk
