/*
 * Shows one HTML document in a real WebKitGTK view and turns WebKit's asynchronous load and script
 * calls into blocking ones. The constructor and evaluate each start an operation with a pointer to
 * a local flag or result, then turn the default main context through run_main_loop_until until a
 * callback marks it done. The callbacks run on the same thread inside that loop, so this shared
 * state needs no lock. A wait that runs out ends the process through hang.
 */
#include "page_view.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace vantorelle::testing {

namespace {

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer finished) {
  if (event == WEBKIT_LOAD_FINISHED)
    *static_cast<bool*>(finished) = true;
}

struct Evaluation {
  bool done = false;
  std::string result;
};

void on_evaluated(GObject* source, GAsyncResult* result, gpointer data) {
  auto* evaluation = static_cast<Evaluation*>(data);
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
  // A null value means the script threw or could not be run. The message becomes ordinary result
  // text, so a test can compare it like any other value.
  if (value == nullptr) {
    evaluation->result = std::string("exception: ") + (error ? error->message : "unknown");
    g_clear_error(&error);
  } else {
    char* json = jsc_value_to_json(value, 0);
    // undefined has no JSON form.
    evaluation->result = json ? json : "undefined";
    g_free(json);
    g_object_unref(value);
  }
  // Set on both paths: evaluate waits for this flag alone, so a failed script that left it false
  // would end in hang.
  evaluation->done = true;
}

[[noreturn]] void hang(const char* what) {
  std::fprintf(stderr, "PageView: %s\n", what);
  std::abort();
}

}  // namespace

// `done` is a reference so that each round reads it afresh after the callbacks dispatched by the
// iteration may have changed it. If it is already true, nothing is dispatched.
bool run_main_loop_until(const bool& done) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!done) {
    if (std::chrono::steady_clock::now() > limit)
      return false;
    g_main_context_iteration(nullptr, TRUE);
  }
  return true;
}

PageView::PageView(const Options& options) {
  g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme",
               options.prefer_dark ? TRUE : FALSE, nullptr);

  context_ = webkit_web_context_new();
  if (options.languages) {
    std::vector<const char*> tags;
    for (const std::string& tag : *options.languages)
      tags.push_back(tag.c_str());
    // WebKit reads the tags up to a null pointer. The pointers borrow from options.languages,
    // which outlives the call.
    tags.push_back(nullptr);
    webkit_web_context_set_preferred_languages(context_, tags.data());
  }

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  if (!options.document_start_script.empty()) {
    WebKitUserScript* script = webkit_user_script_new(
        options.document_start_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  }
  // The context and the content manager can only be given at construction. The script was added
  // before this, so it is in place for the first document.
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_,
                                       "user-content-manager", content, nullptr));
  // A new widget starts with a floating reference. Sinking it gives this object a reference of its
  // own, so view_ stays valid after the window that also holds it is destroyed.
  g_object_ref_sink(view_);
  g_object_unref(content);

  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window_), 480, 360);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  gtk_widget_show_all(window_);

  bool finished = false;
  // Connected before the load starts so that its end cannot be missed. The handler writes to a
  // local, which is why it is disconnected before the constructor returns.
  const gulong handler =
      g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), &finished);
  GBytes* bytes = g_bytes_new(options.html.data(), options.html.size());
  webkit_web_view_load_bytes(view_, bytes, "text/html", "UTF-8", nullptr);
  g_bytes_unref(bytes);
  if (!run_main_loop_until(finished))
    hang("the page never finished loading");
  g_signal_handler_disconnect(view_, handler);
}

PageView::~PageView() {
  if (window_ != nullptr)
    gtk_widget_destroy(window_);
  if (view_ != nullptr)
    g_object_unref(view_);
  if (context_ != nullptr)
    g_object_unref(context_);
  // Let the web process and the window go before the next view.
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

std::string PageView::evaluate(const std::string& expression) {
  Evaluation evaluation;
  webkit_web_view_evaluate_javascript(view_, expression.c_str(),
                                      static_cast<gssize>(expression.size()), nullptr, nullptr,
                                      nullptr, on_evaluated, &evaluation);
  // The callback still points at `evaluation`, so a hang cannot simply return.
  if (!run_main_loop_until(evaluation.done))
    hang("a script evaluation never finished");
  return evaluation.result;
}

}  // namespace vantorelle::testing
