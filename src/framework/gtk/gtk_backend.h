#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/backend.h"

namespace vantorelle::framework::gtk {

class GtkBackend final : public Backend {
 public:
  GtkBackend() = default;
  ~GtkBackend() override;

  support::Result<void> initialize(const BuiltInConfig& config, AssetProtocol assets) override;
  support::Result<void> create_window(const WindowSettings& settings, const std::string& start_url,
                                      const std::optional<Image>& icon,
                                      WindowEvents events) override;
  void evaluate_script(const std::string& label, const std::string& script) override;
  void evaluate_script_for_result(const std::string& label, const std::string& script,
                                  std::function<void(support::Result<std::string>)> done) override;
  void unminimize(const std::string& label) override;
  void show(const std::string& label) override;
  void set_focus(const std::string& label) override;
  void hide_all_windows() override;

  void run(std::function<void()> on_start) override;
  void quit() override;
  void wake() override;
  void set_wake_handler(std::function<void()> on_wake) override { on_wake_ = std::move(on_wake); }
  void watch_readable(int fd, std::function<bool()> on_ready) override;

  // The page-to-host bridge (bridge.cpp) and window questions (window_state.cpp).
  void set_page_bridge(PageBridge bridge) override { bridge_ = std::move(bridge); }
  const std::optional<PageBridge>& page_bridge() const { return bridge_; }
  void evaluate_script_in_world_for_result(
      const std::string& label, const std::string& world, const std::string& script,
      std::function<void(support::Result<std::string>)> done) override;
  std::optional<WindowState> window_state(const std::string& label) override;

  // One window and its web view, as the signal handlers see them.
  struct WindowRecord {
    GtkBackend* backend = nullptr;
    std::string label;
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    WindowEvents events;
    // A restore was asked for and the window manager has not confirmed it yet.
    bool restore_requested = false;
    // The page-to-host bridge's world; empty without a bridge.
    std::string bridge_world;
    // Scripts asked for while the navigation hook decides, or while a navigation it refused is
    // being torn down: they run once the page that stays has finished loading again, since the
    // engine cancels what a page starts while its refused navigation fails.
    bool deciding_navigation = false;
    bool refusal_ending = false;
    std::vector<std::string> deferred_scripts;
  };

  // Runs the scripts a navigation decision held back.
  static void run_deferred_scripts(WindowRecord& record);

 private:
  WindowRecord* find(const std::string& label);
  void forget(const std::string& label);

  WebKitWebContext* context_ = nullptr;
  std::map<std::string, std::unique_ptr<WindowRecord>> windows_;
  std::function<void()> on_wake_;
  std::function<void()> on_start_;
  std::optional<PageBridge> bridge_;
};

}  // namespace vantorelle::framework::gtk
