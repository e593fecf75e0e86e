/*
 * Runs an Xvfb process for the object's lifetime and points this process at it through DISPLAY.
 * The object must exist before GTK opens its display and outlive whatever uses that display.
 */
#include "x_server.h"

#include <glib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace vantorelle::testing {

XServer::XServer() {
  // -displayfd: Xvfb takes the first free display and writes its number to standard output.
  const gchar* argv[] = {"Xvfb",        "-displayfd", "1",   "-screen", "0",
                         "1024x768x24", "-nolisten",  "tcp", nullptr};
  GPid pid = 0;
  gint out = -1;
  GError* error = nullptr;
  if (!g_spawn_async_with_pipes(
          nullptr, const_cast<gchar**>(argv), nullptr,
          static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD |
                                   G_SPAWN_STDERR_TO_DEV_NULL),
          nullptr, nullptr, &pid, nullptr, &out, nullptr, &error)) {
    std::string message = error->message;
    g_error_free(error);
    throw std::runtime_error("cannot start Xvfb: " + message);
  }
  pid_ = pid;
  std::string number;
  char c = 0;
  // Blocks until Xvfb has written its number, which also serves as the wait for its start: "99\n"
  // becomes ":99". If Xvfb exits first, the read meets the end of the pipe and the number stays
  // empty.
  while (read(out, &c, 1) == 1 && c != '\n')
    number.push_back(c);
  close(out);
  if (number.empty())
    throw std::runtime_error("Xvfb did not report its display");
  display_ = ":" + number;
  // Replaces any inherited DISPLAY; processes started later inherit the new value.
  g_setenv("DISPLAY", display_.c_str(), TRUE);
}

XServer::~XServer() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    // Collects the child, which the spawn flags left unreaped, and so waits until it has really
    // ended.
    waitpid(pid_, nullptr, 0);
  }
}

}  // namespace vantorelle::testing
