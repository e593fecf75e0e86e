// A bare WebKitGTK program, the yardstick of the start-up and service benchmarks: one window of the
// shell's size and title showing the shell's loading page, served from the same bytes on the same
// "app" scheme and host, from a web context of its own as the shell makes one.
//
//   bare_webkit                                   the loading page, until the window is closed
//   bare_webkit --navigate URL [--after-ms N] [--by-script]
//       N ms (default 1500) after the loading page has loaded, prints {"navigate":T} on standard
//       output (T: the monotonic clock in ns) and loads URL; with --by-script, the loading page's
//       script replaces its location by URL instead, as the shell has it do
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "loading_page.h"

namespace {

constexpr const char* scheme = "app";
constexpr const char* host = "app.invalid";
constexpr const char* start_address = "app://app.invalid/index.html";

struct Options {
  std::string navigate;  // empty: stay on the loading page
  guint after_ms = 1500;
  bool by_script = false;
};

struct App {
  Options options;
  WebKitWebView* view = nullptr;
  bool navigated = false;
};

void finish_not_found(WebKitURISchemeRequest* request) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no such page");
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void serve(WebKitURISchemeRequest* request, gpointer) {
  GUri* uri = g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_NONE, nullptr);
  if (uri == nullptr) {
    finish_not_found(request);
    return;
  }
  const bool ours = g_strcmp0(g_uri_get_host(uri), host) == 0 &&
                    g_strcmp0(g_uri_get_path(uri), "/index.html") == 0;
  g_uri_unref(uri);
  if (!ours) {
    finish_not_found(request);
    return;
  }
  const auto page = vantorelle::config::generated::bare_loading_page();
  GBytes* bytes = g_bytes_new_static(page.data(), page.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(page.size()));
  webkit_uri_scheme_response_set_content_type(response, "text/html");
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// `text` as a JavaScript string literal.
std::string string_literal(const std::string& text) {
  std::string literal = "\"";
  for (const unsigned char c : text) {
    if (c == '"' || c == '\\' || c < 0x20 || c == 0x7f) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02x", c);
      literal += escape;
    } else {
      literal += static_cast<char>(c);
    }
  }
  return literal + "\"";
}

gboolean navigate_now(gpointer data) {
  auto* app = static_cast<App*>(data);
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  std::printf("{\"navigate\":%lld}\n",
              static_cast<long long>(std::chrono::nanoseconds(now).count()));
  std::fflush(stdout);
  if (app->options.by_script) {
    // The shell's own script: it moves only to another origin.
    const std::string literal = string_literal(app->options.navigate);
    const std::string script = "if (location.origin !== new URL(" + literal +
                               ").origin) location.replace(" + literal + ");";
    webkit_web_view_evaluate_javascript(app->view, script.c_str(),
                                        static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
  } else {
    webkit_web_view_load_uri(app->view, app->options.navigate.c_str());
  }
  return G_SOURCE_REMOVE;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* app = static_cast<App*>(data);
  if (event != WEBKIT_LOAD_FINISHED || app->options.navigate.empty() || app->navigated)
    return;
  app->navigated = true;
  if (app->options.by_script) {
    // The engine sets up JavaScriptCore in this process at the first script it evaluates (to take
    // the result); the shell has long done so for its status events when its service announces
    // a page, so it is done here before the clock starts too.
    webkit_web_view_evaluate_javascript(app->view, "0", -1, nullptr, nullptr, nullptr, nullptr,
                                        nullptr);
  }
  g_timeout_add(app->options.after_ms, navigate_now, app);
}

bool parse_options(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--navigate" && i + 1 < argc) {
      options.navigate = argv[++i];
    } else if (arg == "--by-script") {
      options.by_script = true;
    } else if (arg == "--after-ms" && i + 1 < argc) {
      options.after_ms = static_cast<guint>(std::strtoul(argv[++i], nullptr, 10));
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  App app;
  if (!parse_options(argc, argv, app.options)) {
    std::fprintf(stderr, "usage: bare_webkit [--navigate URL [--after-ms N] [--by-script]]\n");
    return 2;
  }
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "bare_webkit: cannot open the display\n");
    return 1;
  }
  WebKitWebContext* context = webkit_web_context_new();
  webkit_web_context_register_uri_scheme(context, scheme, serve, nullptr, nullptr);
  webkit_security_manager_register_uri_scheme_as_secure(
      webkit_web_context_get_security_manager(context), scheme);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Vantorelle");
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 820);
  GdkGeometry geometry{};
  geometry.min_width = 900;
  geometry.min_height = 600;
  gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &geometry, GDK_HINT_MIN_SIZE);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  app.view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context));
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(app.view));
  g_signal_connect(app.view, "load-changed", G_CALLBACK(on_load_changed), &app);
  webkit_web_view_load_uri(app.view, start_address);
  gtk_widget_show_all(window);
  gtk_main();
  g_object_unref(context);
  return 0;
}
