/*
 * Describes one window as plain values, with no behaviour beyond comparison. A default-built
 * record is already complete: label "main", page "index.html", 800 by 600. Optional fields keep a
 * setting that was not given apart from one given as false, zero or empty text, while a plain
 * field holding its default looks the same whether or not it was written out. Equality descends
 * into the nested records, so two settings match only when every field does.
 */
#pragma once
// The framework's window record: everything a window is created from. Fields follow the framework's
// configuration keys in their order; defaults are the framework's.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vantorelle::framework {

// Has no value for "follow the system": that is an empty optional in WindowSettings, so code
// reading the theme must handle absence.
enum class Theme { Light, Dark };
// The first enumerator is also the record's default, so a value-initialised style agrees with a
// fresh WindowSettings.
enum class TitleBarStyle { Visible, Transparent, Overlay };
enum class ScrollBarStyle { Default, FluentOverlay };

struct WindowEffects {
  // Compared element by element in order, so the same names in another order make the records
  // unequal.
  std::vector<std::string> effects;
  std::optional<std::string> state;
  // Absent and 0.0 are different values and compare unequal.
  std::optional<double> radius;
  bool operator==(const WindowEffects&) const = default;
};

// `Color{}` is 0, 0, 0, 255, and `Color{10, 20, 30}` keeps 255 as its last value.
struct Color {
  unsigned char r = 0, g = 0, b = 0, a = 255;
  bool operator==(const Color&) const = default;
};

struct WindowSettings {
  // The page policy looks up the window labelled "main" to run its scripts, so a window with
  // another label does not receive them. Two records left at the default share one label.
  std::string label = "main";                              // "label"
  bool create = true;                                      // "create"
  std::string url = "index.html";                          // "url": a built-in page or an address
  std::optional<std::string> user_agent;                   // "userAgent"
  bool drag_drop_enabled = true;                           // "dragDropEnabled"
  bool center = false;                                     // "center"
  std::optional<double> x;                                 // "x"
  std::optional<double> y;                                 // "y"
  // Sizes are doubles and are compared exactly: 800.0 and 800.5 are different settings.
  double width = 800.0;                                    // "width"
  double height = 600.0;                                   // "height"
  // Each of the four bounds is optional on its own, so a record may limit one axis, or only one
  // end of it. The record accepts any combination, including a minimum above its maximum.
  std::optional<double> min_width;                         // "minWidth"
  std::optional<double> min_height;                        // "minHeight"
  std::optional<double> max_width;                         // "maxWidth"
  std::optional<double> max_height;                        // "maxHeight"
  // Three states: absent, false and true. Testing the optional itself only asks whether a value
  // was given, so an explicit false still passes `if (prevent_overflow)`; read the value behind
  // it.
  std::optional<bool> prevent_overflow;                    // "preventOverflow"
  // True by default, like several flags below. Code that fills the record must leave such a field
  // untouched when its key is missing, since writing false would change the default.
  bool resizable = true;                                   // "resizable"
  bool maximizable = true;                                 // "maximizable"
  bool minimizable = true;                                 // "minimizable"
  bool closable = true;                                    // "closable"
  std::string title = "Untitled";                          // "title"
  bool fullscreen = false;                                 // "fullscreen"
  bool focus = true;                                       // "focus"
  bool focusable = true;                                   // "focusable"
  bool transparent = false;                                // "transparent"
  bool maximized = false;                                  // "maximized"
  bool visible = true;                                     // "visible"
  bool decorations = true;                                 // "decorations"
  // Independent of the next flag: the record can hold both as true and does not rank them.
  bool always_on_bottom = false;                           // "alwaysOnBottom"
  bool always_on_top = false;                              // "alwaysOnTop"
  bool visible_on_all_workspaces = false;                  // "visibleOnAllWorkspaces"
  bool content_protected = false;                          // "contentProtected"
  bool skip_taskbar = false;                               // "skipTaskbar"
  std::optional<std::string> window_classname;             // "windowClassname"
  bool no_redirection_bitmap = false;                      // "noRedirectionBitmap"
  std::optional<Theme> theme;                              // "theme": absent is the system's
  TitleBarStyle title_bar_style = TitleBarStyle::Visible;  // "titleBarStyle"
  // Both numbers come together or not at all, unlike `x` and `y`, which are optional separately.
  std::optional<std::pair<double, double>> traffic_light_position;  // "trafficLightPosition"
  bool hidden_title = false;                                        // "hiddenTitle"
  bool accept_first_mouse = false;                                  // "acceptFirstMouse"
  std::optional<std::string> tabbing_identifier;                    // "tabbingIdentifier"
  std::optional<std::string> additional_browser_args;               // "additionalBrowserArgs"
  bool shadow = true;                                               // "shadow"
  // An absent value differs from a present WindowEffects with an empty list, and the two compare
  // unequal.
  std::optional<WindowEffects> window_effects;                      // "windowEffects"
  bool incognito = false;                                           // "incognito"
  std::optional<std::string> parent;                                // "parent"
  std::optional<std::string> proxy_url;                             // "proxyUrl"
  bool zoom_hotkeys_enabled = false;                                // "zoomHotkeysEnabled"
  bool browser_extensions_enabled = false;                          // "browserExtensionsEnabled"
  bool browser_accelerator_keys = true;                             // "browserAcceleratorKeys"
  bool use_https_scheme = false;                                    // "useHttpsScheme"
  // Three states again, so an explicit false can be told from a setting left open.
  std::optional<bool> devtools;                                     // "devtools"
  // Absent is not the same as `Color{}`, which is a given colour of 0, 0, 0, 255.
  std::optional<Color> background_color;                            // "backgroundColor"
  // Kept as free text where the styles are enumerations, so an unknown word is stored as it
  // stands.
  std::optional<std::string> background_throttling;                 // "backgroundThrottling"
  bool javascript_disabled = false;                                 // "javascriptDisabled"
  bool allow_link_preview = true;                                   // "allowLinkPreview"
  bool disable_input_accessory_view = false;                        // "disableInputAccessoryView"
  std::optional<std::string> data_directory;                        // "dataDirectory"
  std::optional<std::string> data_store_identifier;                 // "dataStoreIdentifier"
  std::optional<std::string> profile_identifier;                    // "profileIdentifier"
  ScrollBarStyle scroll_bar_style = ScrollBarStyle::Default;        // "scrollBarStyle"
  bool limit_navigations_to_app_bound_domains = false;       // "limitNavigationsToAppBoundDomains"
  std::optional<std::string> activity_name;                  // "activityName"
  std::optional<std::string> created_by_activity_name;       // "createdByActivityName"
  std::optional<std::string> requested_by_scene_identifier;  // "requestedBySceneIdentifier"
  bool general_autofill_enabled = true;                      // "generalAutofillEnabled"
  std::optional<std::string> on_new_window;                  // "onNewWindow"

  // Defaulted, so a field added above joins the comparison by itself. A NaN in any double makes a
  // record unequal even to itself.
  bool operator==(const WindowSettings&) const = default;
};

}  // namespace vantorelle::framework
