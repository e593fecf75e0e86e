#pragma once
// An X server of the test's own (Xvfb on a display it picks itself), optionally with a window
// manager, for tests that drive real windows.

#include <sys/types.h>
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
  // The session's own processes, which tests looking for left-over children leave out.
  std::vector<pid_t> processes() const { return {server_, window_manager_}; }

 private:
  std::string display_;
  pid_t server_ = -1;
  pid_t window_manager_ = -1;
};

}  // namespace vantorelle::testing
