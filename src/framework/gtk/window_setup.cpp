/*
 * Turns settings into GTK and WebKit calls: size, state and place of the window, then its icon,
 * then the view's engine settings. Nothing is kept between calls, and an optional setting left out
 * gets a neutral value or skips its call. focus_window works from the window's present state
 * instead, to decide whether to raise it.
 */
#include "framework/gtk/window_setup.h"

#include <gdk/gdkx.h>

#include <limits>

namespace vantorelle::framework::gtk {

void apply_geometry(GtkWindow* window, const WindowSettings& settings) {
  gtk_window_set_default_size(window, static_cast<gint>(settings.width),
                              static_cast<gint>(settings.height));
  GdkGeometry geometry{};
  int hints = 0;
  // One hint flag covers both axes, so a side left out needs a filler: a minimum width of 400
  // alone gives 400 by 0.
  if (settings.min_width || settings.min_height) {
    geometry.min_width = static_cast<gint>(settings.min_width.value_or(0));
    geometry.min_height = static_cast<gint>(settings.min_height.value_or(0));
    hints |= GDK_HINT_MIN_SIZE;
  }
  if (settings.max_width || settings.max_height) {
    // The largest gint stands for no limit; a double holds 2147483647 exactly, so the cast back
    // stays in range.
    constexpr double unlimited = std::numeric_limits<gint>::max();
    geometry.max_width = static_cast<gint>(settings.max_width.value_or(unlimited));
    geometry.max_height = static_cast<gint>(settings.max_height.value_or(unlimited));
    hints |= GDK_HINT_MAX_SIZE;
  }
  if (hints != 0) {
    gtk_window_set_geometry_hints(window, nullptr, &geometry, static_cast<GdkWindowHints>(hints));
  }
  gtk_window_set_resizable(window, settings.resizable);
  gtk_window_set_decorated(window, settings.decorations);
  gtk_window_set_deletable(window, settings.closable);
  gtk_window_set_keep_above(window, settings.always_on_top);
  gtk_window_set_keep_below(window, settings.always_on_bottom);
  gtk_window_set_skip_taskbar_hint(window, settings.skip_taskbar);
  gtk_window_set_accept_focus(window, settings.focusable);
  gtk_window_set_focus_on_map(window, settings.focus);
  // Centring wins over a given position, and a position counts only with both coordinates: x alone
  // leaves the placing to the window manager.
  if (settings.center) {
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  } else if (settings.x && settings.y) {
    gtk_window_move(window, static_cast<gint>(*settings.x), static_cast<gint>(*settings.y));
  } else {
    gtk_window_set_position(window, GTK_WIN_POS_NONE);  // the window manager places it
  }
  if (settings.fullscreen)
    gtk_window_fullscreen(window);
}

void apply_icon(GtkWindow* window, const Image& icon) {
  // The size must fit exactly, or the pixbuf could read past the buffer: 32 by 32 pixels need 4096
  // bytes, 128 to a row.
  if (icon.width == 0 || icon.height == 0 ||
      icon.rgba.size() != static_cast<std::size_t>(icon.width) * icon.height * 4) {
    return;
  }
  GBytes* bytes = g_bytes_new(icon.rgba.data(), icon.rgba.size());
  GdkPixbuf* pixbuf =
      gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
                                static_cast<int>(icon.height), static_cast<int>(icon.width * 4));
  gtk_window_set_icon(window, pixbuf);
  // The pixbuf holds its own reference to the bytes, and the window its own to the pixbuf, so only
  // this function's references end here.
  g_object_unref(pixbuf);
  g_bytes_unref(bytes);
}

void apply_web_settings(WebKitWebView* view, const WindowSettings& settings) {
  WebKitSettings* web = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_javascript(web, !settings.javascript_disabled);
  webkit_settings_set_enable_developer_extras(web, settings.devtools.value_or(false));
  webkit_settings_set_javascript_can_open_windows_automatically(web, FALSE);
  if (settings.user_agent)
    webkit_settings_set_user_agent(web, settings.user_agent->c_str());
  if (settings.background_color) {
    const Color& c = *settings.background_color;
    // GdkRGBA takes channels from 0 to 1, so 51 becomes 0.2.
    GdkRGBA rgba{c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0};
    webkit_web_view_set_background_color(view, &rgba);
  }
}

void focus_window(GtkWindow* window, bool restore_requested) {
  GtkWidget* widget = GTK_WIDGET(window);
  GdkWindow* native = gtk_widget_get_window(widget);
  // A widget not yet realized has no GdkWindow to ask for its state.
  if (!gtk_widget_get_visible(widget) || native == nullptr)
    return;
  const bool minimised = (gdk_window_get_state(native) & GDK_WINDOW_STATE_ICONIFIED) != 0;
  if (minimised && !restore_requested)
    return;
  // A window still minimised while its restore is under way skips this test and is presented.
  if (!minimised && gtk_window_is_active(window))
    return;
  // A present with the X server's current time is not refused by focus-stealing prevention.
  guint32 timestamp = GDK_CURRENT_TIME;
  if (GDK_IS_X11_WINDOW(native))
    timestamp = gdk_x11_get_server_time(native);
  gtk_window_present_with_time(window, timestamp);
}

}  // namespace vantorelle::framework::gtk
