#pragma once
// An X server of the test's own (Xvfb on a display it picks itself), optionally with a window
// manager, for tests that drive real windows.

#include <sys/types.h>
#include <map>
#include <string>
#include <vector>

namespace vantorelle::testing {

class XSession {
 public:
  // Starts Xvfb (and openbox when `window_manager`); throws std::runtime_error when it cannot.
  explicit XSession(bool window_manager = true);
  ~XSession();
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  // The display name, e.g. ":7".
  const std::string& display() const { return display_; }
  // What a program of the session needs in its environment: DISPLAY and the session bus, as a
  // desktop session gives them (without a bus, GTK would start one of its own for the program).
  std::map<std::string, std::string> environment() const {
    // The accessibility bus is the desktop's, started on demand and left running; tests looking for
    // processes a program left behind do without it.
    // A runtime folder of the session's own keeps programs of different tests (and of anything else
    // running on the machine) from meeting as copies of one another.
    return {{"DISPLAY", display_},
            {"DBUS_SESSION_BUS_ADDRESS", bus_address_},
            {"NO_AT_BRIDGE", "1"},
            {"XDG_RUNTIME_DIR", runtime_dir_}};
  }
  // The session's own processes, which tests looking for left-over children leave out.
  std::vector<pid_t> processes() const { return {server_, window_manager_, bus_}; }

 private:
  std::string display_;
  std::string bus_address_;
  std::string runtime_dir_;
  pid_t bus_ = -1;
  pid_t server_ = -1;
  pid_t window_manager_ = -1;
};

// The window manager's top-level windows that belong to `pid`, as X window ids ("0x..." text).
std::vector<std::string> windows_of(const XSession& x, pid_t pid);

}  // namespace vantorelle::testing
