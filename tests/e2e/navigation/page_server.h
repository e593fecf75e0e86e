#pragma once
// The scenario page server (pages.cjs under Node.js) and the lines it prints for each request.

#include <glib.h>

#include <string>
#include <vector>

namespace vantorelle::testing {

class PageServer {
 public:
  // Starts the server and waits for its ports; throws std::runtime_error when it cannot.
  explicit PageServer(const std::string& script);
  ~PageServer();
  PageServer(const PageServer&) = delete;
  PageServer& operator=(const PageServer&) = delete;

  // The address of `path` on origin "A" (127.0.0.1), "B" (localhost) or "H" (never answers).
  std::string url(const std::string& origin, const std::string& path) const;

  // True once the server printed `line` ("GET A /path?query", "HANG /path") as its line number
  // `from` or later. Lines arrive through the main loop.
  bool saw(const std::string& line, std::size_t from = 0) const;
  // The number of the next line, for saw().
  std::size_t mark() const { return lines_.size(); }
  std::vector<std::string> lines_since(std::size_t from) const;

 private:
  static gboolean on_output(GIOChannel* channel, GIOCondition condition, gpointer self);

  GPid pid_ = 0;
  gint input_ = -1;
  GIOChannel* output_ = nullptr;
  guint watch_ = 0;
  int port_a_ = 0;
  int port_b_ = 0;
  int port_hang_ = 0;
  std::vector<std::string> lines_;
};

}  // namespace vantorelle::testing
