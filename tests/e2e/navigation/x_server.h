#pragma once
// An X server of the test's own: Xvfb on a display number it picks itself.

#include <string>

namespace vantorelle::testing {

class XServer {
 public:
  // Starts Xvfb and points DISPLAY at it; throws std::runtime_error when it cannot.
  XServer();
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  const std::string& display() const { return display_; }

 private:
  int pid_ = -1;
  std::string display_;
};

}  // namespace vantorelle::testing
