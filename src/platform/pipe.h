#pragma once
// Pipes between the shell and the processes it starts.

#include <string_view>

#include "support/core/result.h"

namespace vantorelle::platform {

/// One end of a pipe, owned: closed when the PipeEnd is destroyed or reset. Movable, not copyable.
/// The native handle is a file descriptor on POSIX.
class PipeEnd {
 public:
  PipeEnd() = default;
  explicit PipeEnd(int native_handle) : handle_(native_handle) {}
  ~PipeEnd();
  PipeEnd(PipeEnd&& other) noexcept;
  PipeEnd& operator=(PipeEnd&& other) noexcept;
  PipeEnd(const PipeEnd&) = delete;
  PipeEnd& operator=(const PipeEnd&) = delete;

  bool valid() const { return handle_ >= 0; }
  int native_handle() const { return handle_; }
  /// Gives up ownership without closing.
  int release();
  /// Closes the end now (a no-op when already closed).
  void reset();

 private:
  int handle_ = -1;
};

/// A new pipe; both ends are close-on-exec, so no process the shell starts inherits them by
/// accident.
struct Pipe {
  PipeEnd read_end;
  PipeEnd write_end;
};
support::Result<Pipe> create_pipe();

/// Writes every byte of `bytes`, retrying after interruptions and short writes. A reader that has
/// gone is an error ("Broken pipe (os error 32)"), provided SIGPIPE is ignored (ignore_sigpipe in
/// signals.h), as the shell does at start.
support::Result<void> write_all(const PipeEnd& end, std::string_view bytes);

/// Writes `line` and a line feed, in as few writes as the pipe allows (one for short lines).
support::Result<void> write_line(const PipeEnd& end, std::string_view line);

}  // namespace vantorelle::platform
