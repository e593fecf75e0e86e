#pragma once
// A bare WebKitGTK web view showing one HTML document, for checking a page in the real engine.
// Needs gtk_init on a display first.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitWebView WebKitWebView;

namespace vantorelle::testing {

class PageView {
 public:
  struct Options {
    std::vector<std::uint8_t> html;
    // Passed to webkit_web_context_set_preferred_languages; nothing leaves WebKit's default.
    std::optional<std::vector<std::string>> languages;
    // GtkSettings "gtk-application-prefer-dark-theme" while the view is made.
    bool prefer_dark = false;
    // A script run at document start in the top frame, before the page's own.
    std::string document_start_script;
  };

  // Loads the document and waits until the load has finished.
  explicit PageView(const Options& options);
  ~PageView();
  PageView(const PageView&) = delete;
  PageView& operator=(const PageView&) = delete;

  // Evaluates `expression` in the page's world and gives the result as JSON text, or
  // "exception: ..." when it throws.
  std::string evaluate(const std::string& expression);

 private:
  WebKitWebContext* context_ = nullptr;
  WebKitWebView* view_ = nullptr;
  GtkWidget* window_ = nullptr;
};

// Runs the default main context until `done` is true; false when that takes longer than a minute
// (a hang guard, not a measurement).
bool run_main_loop_until(const bool& done);

}  // namespace vantorelle::testing
