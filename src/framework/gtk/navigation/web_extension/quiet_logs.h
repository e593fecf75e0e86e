#pragma once

namespace vantorelle::framework::gtk::navigation {

// Connects GLib's log output and g_print/g_printerr in the web process to nothing. What WebKit or
// other libraries write to standard error directly is not touched.
void quiet_web_process_logs();

}  // namespace vantorelle::framework::gtk::navigation
