#pragma once
// What the framework needs of a windowing system and web engine. One backend per platform (GTK and
// WebKitGTK here); unit tests drive the framework through a fake one. Every method but `wake` is
// called on the main thread.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "framework/context.h"
#include "framework/run_event.h"
#include "support/core/result.h"

namespace vantorelle::framework {

// A built-in page as the asset protocol serves it.
struct AssetResponse {
  std::vector<std::uint8_t> body;
  std::string mime_type;
};

// What a backend reports about one of its windows. Callbacks run on the main thread.
struct WindowEvents {
  // Before a top-level navigation of the window's web view (never for a sub-frame); true allows it.
  // A request to open a new window is asked here too, and opens no window whatever the answer.
  std::function<bool(const std::string& uri)> on_navigation;
  std::function<void(const std::string& uri, PageLoadEvent event)> on_page_load;
  // The window was closed and is gone.
  std::function<void()> on_closed;
  // A message from the page-to-host bridge, with the web view's address when it arrived; `reply`
  // evaluates a script in the bridge's world of the web view's current page.
  std::function<void(const std::string& uri, const std::string& message,
                     std::function<void(const std::string& script)> reply)>
      on_bridge_message;
};

// The page-to-host bridge as a backend carries it: `script` goes, at document start, into the top
// frame of the pages whose address matches `allowed_urls`, in the isolated script world `world`,
// where the message handler `handler` is registered. The backend only carries messages.
struct PageBridge {
  std::string world;
  std::string handler;
  std::string script;
  std::vector<std::string> allowed_urls;
};

// What a backend can tell about one of its windows.
struct WindowState {
  std::string title;
  bool visible = false;
  bool focused = false;
  bool maximized = false;
  bool minimized = false;
  std::uint32_t inner_width = 0;  // the web view's size, in physical pixels
  std::uint32_t inner_height = 0;
  double scale_factor = 1.0;
};

struct AssetProtocol {
  std::string scheme;  // "app"
  std::string host;    // "app.invalid"
  // Answers a request for `path` (e.g. "/index.html"); nothing is answered as not found.
  std::function<std::optional<AssetResponse>(const std::string& path)> serve;
};

class Backend {
 public:
  virtual ~Backend() = default;

  // Creates the runtime and the event loop; fails, for example, when there is no display.
  virtual support::Result<void> initialize(const BuiltInConfig& config, AssetProtocol assets) = 0;

  virtual support::Result<void> create_window(const WindowSettings& settings,
                                              const std::string& start_url,
                                              const std::optional<Image>& icon,
                                              WindowEvents events) = 0;
  virtual void evaluate_script(const std::string& label, const std::string& script) = 0;
  // Evaluates `script` and reports its result as JSON text (or the error) to `done`, later, on the
  // main thread.
  virtual void evaluate_script_for_result(
      const std::string& label, const std::string& script,
      std::function<void(support::Result<std::string>)> done) = 0;
  virtual void unminimize(const std::string& label) = 0;
  virtual void show(const std::string& label) = 0;
  virtual void set_focus(const std::string& label) = 0;
  virtual void hide_all_windows() = 0;

  // Runs the event loop until `quit`. `on_start` runs once, on the loop's first turn.
  virtual void run(std::function<void()> on_start) = 0;
  virtual void quit() = 0;

  // Thread-safe: makes the loop call `on_wake` (given to set_wake_handler) soon, on the main
  // thread.
  virtual void wake() = 0;
  virtual void set_wake_handler(std::function<void()> on_wake) = 0;

  virtual void watch_readable(int fd, std::function<bool()> on_ready) = 0;

  // The bridge for the windows created after this call. A backend without one offers pages no
  // calls.
  virtual void set_page_bridge(PageBridge /*bridge*/) {}
  // Like evaluate_script_for_result, in the isolated world `world`.
  virtual void evaluate_script_in_world_for_result(
      const std::string& /*label*/, const std::string& /*world*/, const std::string& /*script*/,
      std::function<void(support::Result<std::string>)> done) {
    done(support::Error{"script worlds are not supported"});
  }
  virtual std::optional<WindowState> window_state(const std::string& /*label*/) {
    return std::nullopt;
  }
};

// The backend of this platform.
std::unique_ptr<Backend> make_platform_backend();

}  // namespace vantorelle::framework
