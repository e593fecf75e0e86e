/*
 * Runs the application's windows on GTK, each a toplevel with one WebKit view, kept in a map by
 * label. initialize has to succeed before create_window, which builds its views on the web context
 * made there; run then blocks in the GTK main loop until quit. Scripts and window commands for an
 * unknown label do nothing, except that a script with a result reports an error. The navigation
 * hook and evaluate_script share flags on the window's record, so that scripts asked for during a
 * decision wait in a queue.
 */
#include "framework/gtk/gtk_backend.h"

#include <glib-unix.h>

#include "framework/gtk/asset_scheme.h"
#include "framework/gtk/bridge.h"
#include "framework/gtk/log_silence.h"
#include "framework/gtk/navigation/navigation_gate.h"
#include "framework/gtk/window_setup.h"
#include "framework/gtk/window_signals.h"

namespace vantorelle::framework::gtk {

// The context is null when initialize never ran or failed before creating it.
GtkBackend::~GtkBackend() {
  if (context_ != nullptr)
    g_object_unref(context_);
}

support::Result<void> GtkBackend::initialize(const BuiltInConfig& config, AssetProtocol assets) {
  // Comes before GTK starts, so that its own complaints are swallowed too; a failure is reported
  // through the returned error.
  silence_toolkit_logs();
  g_set_prgname(config.identifier.c_str());
  g_set_application_name(config.product_name.c_str());
  // Unlike gtk_init, this returns false instead of ending the process when no display can be
  // opened.
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* display = g_getenv("DISPLAY");
    return support::Error{
        std::string("failed to initialize GTK: cannot open display ") +
        (display != nullptr ? "'" + std::string(display) + "'" : "(DISPLAY unset)")};
  }
  context_ = webkit_web_context_new();
  // Every web process loads the navigation extension; without it no view would load anything.
  support::Result<std::filesystem::path> extensions = navigation_extension_folder();
  if (!extensions)
    return extensions.error();
  // Has to come before the first view is made on this context, because the gate sets up web
  // processes as they start.
  if (auto gated = prepare_navigation_gate(context_, *extensions); !gated)
    return gated.error();
  register_asset_scheme(context_, std::move(assets));
  return {};
}

support::Result<void> GtkBackend::create_window(const WindowSettings& settings,
                                                const std::string& start_url,
                                                const std::optional<Image>& icon,
                                                WindowEvents events) {
  if (windows_.count(settings.label) != 0) {
    return support::Error{"a window with label '" + settings.label + "' already exists"};
  }
  // On the heap, so its address stays the same when the pointer moves into the map below; the
  // navigation hook and the signal handlers keep that address.
  auto record = std::make_unique<WindowRecord>();
  record->backend = this;
  record->label = settings.label;
  record->events = std::move(events);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* gwindow = GTK_WINDOW(window);
  // The title is set before anything is shown, so the window never carries another one.
  gtk_window_set_title(gwindow, settings.title.c_str());
  apply_geometry(gwindow, settings);
  if (icon)
    apply_icon(gwindow, *icon);

  WebKitWebView* view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context_));
  apply_web_settings(view, settings);
  // Top-level navigations reach the hook through the gate, sub-frame ones never (see
  // docs/navigation.md).
  WindowRecord* gated = record.get();
  // The flag is up only while the hook runs, so a script the hook asks for through evaluate_script
  // is queued and not run in the middle of the decision. Without a hook every top-level navigation
  // is allowed.
  attach_navigation_gate(view, [gated](const std::string& uri) {
    gated->deciding_navigation = true;
    const bool allow = !gated->events.on_navigation || gated->events.on_navigation(uri);
    gated->deciding_navigation = false;
    // An allowed navigation runs the queue at once. A refused one with an empty queue has nothing
    // to wait for, and the call only resets `refusal_ending`. If the hook queued one script and
    // then refused, the flag goes up instead, and later scripts join the queue behind that one,
    // which keeps their order.
    if (allow || gated->deferred_scripts.empty()) {
      run_deferred_scripts(*gated);
    } else {
      gated->refusal_ending = true;
    }
    return allow;
  });
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  record->window = window;
  record->view = view;
  connect_window_signals(*record, [this](const std::string& label) { forget(label); });

  // `record` is empty after the move. The record is stored before the load starts, so calls by
  // label already find the window when the first events come.
  WindowRecord& stored = *record;
  windows_.emplace(settings.label, std::move(record));
  webkit_web_view_load_uri(stored.view, start_url.c_str());
  if (settings.visible) {
    gtk_widget_show_all(window);
    if (settings.maximized)
      gtk_window_maximize(gwindow);
  }
  return {};
}

GtkBackend::WindowRecord* GtkBackend::find(const std::string& label) {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second.get();
}

void GtkBackend::forget(const std::string& label) {
  auto it = windows_.find(label);
  if (it == windows_.end())
    return;
  // Taken out of the map before the callback runs: the record lives until the callback returns,
  // while its label is already free for a new window.
  std::unique_ptr<WindowRecord> record = std::move(it->second);
  windows_.erase(it);
  if (record->events.on_closed)
    record->events.on_closed();
}

void GtkBackend::run_deferred_scripts(WindowRecord& record) {
  record.refusal_ending = false;
  // The flag is reset and the queue emptied before any script is handed over, so a script is not
  // run twice and later requests go straight to the view.
  std::vector<std::string> scripts = std::move(record.deferred_scripts);
  record.deferred_scripts.clear();
  for (const std::string& script : scripts) {
    webkit_web_view_evaluate_javascript(record.view, script.c_str(),
                                        static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
  }
}

void GtkBackend::evaluate_script(const std::string& label, const std::string& script) {
  if (WindowRecord* record = find(label)) {
    // Either flag is enough: the first covers the hook's own run, the second the time after a
    // refusal until run_deferred_scripts is called.
    if (record->deciding_navigation || record->refusal_ending) {
      record->deferred_scripts.push_back(script);
      return;
    }
    webkit_web_view_evaluate_javascript(record->view, script.c_str(),
                                        static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
  }
}

void GtkBackend::evaluate_script_for_result(
    const std::string& label, const std::string& script,
    std::function<void(support::Result<std::string>)> done) {
  // For an unknown label `done` is called before this returns; otherwise it is called later from
  // the main loop.
  WindowRecord* record = find(label);
  if (record == nullptr) {
    done(support::Error{"no window '" + label + "'"});
    return;
  }
  evaluate_in_world_for_result(record->view, "", script, std::move(done));  // the page's world
}

void GtkBackend::unminimize(const std::string& label) {
  if (WindowRecord* record = find(label)) {
    // The native window is null until the widget is realized. The request is noted only for a
    // window that is really minimized, since for another one there is no restore to wait for.
    GdkWindow* native = gtk_widget_get_window(record->window);
    if (native != nullptr && (gdk_window_get_state(native) & GDK_WINDOW_STATE_ICONIFIED) != 0) {
      record->restore_requested = true;
    }
    gtk_window_deiconify(GTK_WINDOW(record->window));
  }
}

void GtkBackend::show(const std::string& label) {
  if (WindowRecord* record = find(label))
    gtk_widget_show(record->window);
}

void GtkBackend::set_focus(const std::string& label) {
  if (WindowRecord* record = find(label)) {
    // Passes on whether a restore is still pending, so unminimize comes first when both are
    // wanted.
    focus_window(GTK_WINDOW(record->window), record->restore_requested);
  }
}

void GtkBackend::hide_all_windows() {
  for (auto& [label, record] : windows_)
    gtk_widget_hide(record->window);
}

void GtkBackend::run(std::function<void()> on_start) {
  on_start_ = std::move(on_start);
  // Queued before the loop starts, so `on_start` runs inside the running main loop and may call
  // quit. It is removed after one run.
  g_idle_add_full(
      G_PRIORITY_HIGH_IDLE,
      [](gpointer data) -> gboolean {
        auto* self = static_cast<GtkBackend*>(data);
        if (self->on_start_)
          self->on_start_();
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
  gtk_main();
}

void GtkBackend::quit() {
  // gtk_main_quit is valid only inside a running main loop, so a call before run or after its end
  // does nothing.
  if (gtk_main_level() > 0)
    gtk_main_quit();
}

void GtkBackend::wake() {
  // g_idle_add is safe from any thread; the framework coalesces wake-ups, so one source at a time.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        // The source holds a bare pointer, so the backend has to outlive a wake-up that is still
        // queued.
        auto* self = static_cast<GtkBackend*>(data);
        if (self->on_wake_)
          self->on_wake_();
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
}

// Calls `on_ready` on the main loop whenever `fd` has input, until it returns false. GLib then
// removes the source and the last function frees the heap copy. The descriptor itself is not
// closed here.
void GtkBackend::watch_readable(int fd, std::function<bool()> on_ready) {
  auto* owned = new std::function<bool()>(std::move(on_ready));
  g_unix_fd_add_full(
      G_PRIORITY_DEFAULT, fd, G_IO_IN,
      [](gint, GIOCondition, gpointer data) -> gboolean {
        auto* callback = static_cast<std::function<bool()>*>(data);
        return (*callback)() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
      },
      owned, [](gpointer data) { delete static_cast<std::function<bool()>*>(data); });
}

}  // namespace vantorelle::framework::gtk

namespace vantorelle::framework {

std::unique_ptr<Backend> make_platform_backend() {
  return std::make_unique<gtk::GtkBackend>();
}

}  // namespace vantorelle::framework
