// What the GTK backend can tell about a window, for the core "window" plug-in's questions.
#include "framework/gtk/bridge.h"
#include "framework/gtk/gtk_backend.h"

namespace vantorelle::framework::gtk {

// Reads the live widgets on each call, so the result is a snapshot; a label with no window gives
// nullopt.
std::optional<WindowState> GtkBackend::window_state(const std::string& label) {
  WindowRecord* record = find(label);
  if (record == nullptr)
    return std::nullopt;
  GtkWindow* window = GTK_WINDOW(record->window);
  WindowState state;
  // GTK returns null for a window whose title was never set, and a std::string must not be
  // assigned a null pointer.
  const gchar* title = gtk_window_get_title(window);
  state.title = title != nullptr ? title : "";
  state.visible = gtk_widget_get_visible(record->window) != FALSE;
  state.focused = gtk_window_is_active(window) != FALSE;
  state.maximized = gtk_window_is_maximized(window) != FALSE;
  // The GdkWindow exists only once the widget is realized; until then the window counts as not
  // minimized.
  GdkWindow* native = gtk_widget_get_window(record->window);
  state.minimized =
      native != nullptr && (gdk_window_get_state(native) & GDK_WINDOW_STATE_ICONIFIED) != 0;
  const int scale = gtk_widget_get_scale_factor(record->window);
  state.scale_factor = scale;
  // Allocations are in logical units, so a view of 800 by 600 at scale 2 is reported as 1600 by
  // 1200.
  GtkWidget* view = GTK_WIDGET(record->view);
  state.inner_width = static_cast<std::uint32_t>(gtk_widget_get_allocated_width(view) * scale);
  state.inner_height = static_cast<std::uint32_t>(gtk_widget_get_allocated_height(view) * scale);
  return state;
}

void GtkBackend::evaluate_script_in_world_for_result(
    const std::string& label, const std::string& world, const std::string& script,
    std::function<void(support::Result<std::string>)> done) {
  WindowRecord* record = find(label);
  // Here `done` runs before this function returns, so callers must be ready for an immediate
  // answer.
  if (record == nullptr) {
    done(support::Error{"no window '" + label + "'"});
    return;
  }
  evaluate_in_world_for_result(record->view, world, script, std::move(done));
}

}  // namespace vantorelle::framework::gtk
