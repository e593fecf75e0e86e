/*
 * Tells from outside, over its own X connection, whether a process's window is absent, mapped or
 * painted in a given colour. A caller polls look(), which finds the window through the window
 * manager's client list, keeps its id for later calls, then compares a small patch near each
 * corner with the colour. X errors are ignored throughout, so failures show up as empty properties
 * or null images and read as "not yet".
 */
#include "painted_window.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <stdexcept>
#include <utility>
#include <vector>

namespace vantorelle::bench {
namespace {

constexpr int patch = 8;    // pixels a side
constexpr int margin = 16;  // from the client area's edges

// A window that is not viewable yet makes XGetImage fail with BadMatch, and one that went away
// makes property reads fail; both only mean "not yet".
int ignore_x_error(Display*, XErrorEvent*) {
  return 0;
}

// The CARDINAL or WINDOW items of a property, as unsigned longs (Xlib's 32-bit format).
std::vector<unsigned long> property_items(Display* display, Window window, const char* name,
                                          Atom type) {
  Atom actual_type = None;
  int actual_format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  std::vector<unsigned long> items;
  const Atom property = XInternAtom(display, name, False);
  // The length counts 32-bit units, so at most 4096 items are read. A missing property, or one of
  // another type, yields no items.
  if (XGetWindowProperty(display, window, property, 0, 4096, False, type, &actual_type,
                         &actual_format, &count, &after, &data) == Success &&
      data != nullptr) {
    if (actual_format == 32) {
      const auto* values = reinterpret_cast<const unsigned long*>(data);
      // Xlib stores format 32 items as C longs, 8 bytes each on 64-bit Linux, so a cast to a
      // 32-bit type would misread them.
      items.assign(values, values + count);
    }
    XFree(data);
  }
  return items;
}

}  // namespace

PaintedWindow::PaintedWindow(const std::string& display, unsigned long rgb) : rgb_(rgb) {
  display_ = XOpenDisplay(display.c_str());
  if (display_ == nullptr)
    throw std::runtime_error("cannot open display " + display);
  // The handler applies to the whole process. Xlib's default one would end the program at the
  // first BadMatch.
  XSetErrorHandler(ignore_x_error);
}

PaintedWindow::~PaintedWindow() {
  XCloseDisplay(display_);
}

Window PaintedWindow::find_window(pid_t pid) {
  const Window root = DefaultRootWindow(display_);
  for (unsigned long window : property_items(display_, root, "_NET_CLIENT_LIST", XA_WINDOW)) {
    const auto owner = property_items(display_, window, "_NET_WM_PID", XA_CARDINAL);
    if (!owner.empty() && static_cast<pid_t>(owner.front()) == pid)
      return window;
  }
  return 0;
}

bool PaintedWindow::patch_painted(int x, int y) {
  XImage* image = XGetImage(display_, window_, x, y, patch, patch, AllPlanes, ZPixmap);
  if (image == nullptr)
    return false;
  bool painted = true;
  for (int row = 0; row < patch && painted; ++row) {
    // The mask drops the bits above the colour: 0xff102030 compares as 0x102030. rgb_ must have
    // those bits clear or nothing matches.
    for (int column = 0; column < patch && painted; ++column)
      painted = (XGetPixel(image, column, row) & 0xffffff) == rgb_;
  }
  XDestroyImage(image);
  return painted;
}

WindowState PaintedWindow::look(pid_t pid) {
  // The id is kept once found and pid is not looked at again, so one object follows one process.
  if (window_ == 0)
    window_ = find_window(pid);
  if (window_ == 0)
    return WindowState::Absent;
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display_, window_, &attributes) == 0 ||
      attributes.map_state != IsViewable) {
    return WindowState::Absent;
  }
  // In a 1280 by 820 window, right is 1256 and bottom 796, which leaves 16 pixels beyond each
  // patch.
  const int right = attributes.width - margin - patch;
  const int bottom = attributes.height - margin - patch;
  for (auto [x, y] : {std::pair{margin, margin}, std::pair{right, margin},
                      std::pair{margin, bottom}, std::pair{right, bottom}}) {
    if (!patch_painted(x, y))
      return WindowState::Mapped;
  }
  return WindowState::Painted;
}

}  // namespace vantorelle::bench
