/*
 * Fills in the main window's settings by hand; "index.html" is a relative path, so
 * AppCore::start_url turns it into a built-in page address.
 */
#include "config/startup/built_in_config.h"

namespace vantorelle::config {

framework::WindowSettings main_window_settings() {
  framework::WindowSettings window;
  window.label = "main";
  window.url = "index.html";
  window.drag_drop_enabled = false;
  window.width = 1280.0;
  window.height = 820.0;
  window.min_width = 900.0;
  window.min_height = 600.0;
  window.title = product_name;
  return window;
}

}  // namespace vantorelle::config
