// The core "window" plug-in: read-only questions about a window that the backend can answer. A
// command names its window by the argument "label", or means the caller's own window.
#include "framework/app_core.h"
#include "framework/core_plugins.h"

namespace vantorelle::framework {
namespace {

using Json = nlohmann::json;

// Wraps a pure function of WindowState into a command handler: it settles the label, asks the
// backend for the state and passes that to `answer`, so label handling and errors are the same for
// every command below. It must run on the main thread, as the backend call requires.
CommandHandler about_window(std::function<Json(const WindowState&)> answer) {
  return [answer = std::move(answer)](const ApplicationHandle& app, const Webview& caller,
                                      const Json& args) -> support::Result<Json> {
    std::string label = caller.label;
    // On JSON that is not an object, find gives end(), so null arguments also mean the caller's
    // own window. A "label" that is present but null is an error instead.
    if (auto named = args.find("label"); named != args.end()) {
      if (!named->is_string())
        return support::Error{"the window label must be a text"};
      label = named->get<std::string>();
    }
    // A backend that keeps the default window_state answers nothing, which is reported as a window
    // not found.
    std::optional<WindowState> state = app.core()->backend().window_state(label);
    if (!state)
      return support::Error{"window not found"};
    return answer(*state);
  };
}

}  // namespace

Plugin make_core_window_plugin() {
  Plugin plugin;
  plugin.name = "window";
  plugin.commands = {
      {"title", about_window([](const WindowState& s) { return Json(s.title); })},
      {"is_visible", about_window([](const WindowState& s) { return Json(s.visible); })},
      {"is_focused", about_window([](const WindowState& s) { return Json(s.focused); })},
      {"is_maximized", about_window([](const WindowState& s) { return Json(s.maximized); })},
      {"is_minimized", about_window([](const WindowState& s) { return Json(s.minimized); })},
      {"inner_size", about_window([](const WindowState& s) {
         // Two string-keyed pairs make a JSON object, such as {"width":800,"height":600}, not an
         // array.
         return Json{{"width", s.inner_width}, {"height", s.inner_height}};
       })},
      {"scale_factor", about_window([](const WindowState& s) { return Json(s.scale_factor); })},
  };
  return plugin;
}

}  // namespace vantorelle::framework
