#pragma once
// Watches the X display for a program's top-level window and tells when its pixels show the loading
// page's background colour.

#include <X11/Xlib.h>
#include <sys/types.h>

#include <string>

namespace vantorelle::bench {

enum class WindowState { Absent, Mapped, Painted };

class PaintedWindow {
 public:
  // Opens `display`; throws std::runtime_error when it cannot.
  PaintedWindow(const std::string& display, unsigned long rgb);
  ~PaintedWindow();
  PaintedWindow(const PaintedWindow&) = delete;
  PaintedWindow& operator=(const PaintedWindow&) = delete;

  // Looks once: Absent until the window manager lists a window of `pid`, Mapped while it is
  // viewable without the colour, Painted when every sampled patch (near each corner of the client
  // area, clear of the page's centred content) shows the colour.
  WindowState look(pid_t pid);
  // Forgets the window found for the last program.
  void reset() { window_ = 0; }

 private:
  Window find_window(pid_t pid);
  bool patch_painted(int x, int y);

  Display* display_ = nullptr;
  unsigned long rgb_;
  Window window_ = 0;
};

}  // namespace vantorelle::bench
