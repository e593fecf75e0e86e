#pragma once
// Reading a pipe line by line, as the shell reads a service's standard output and error.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/pipe.h"

namespace vantorelle::platform {

/// One line read from a pipe, its terminator removed.
struct Line {
  std::string bytes;
  /// Whether the whole line is well-formed UTF-8; the reader does not judge, the caller does.
  bool valid_utf8 = true;
};

/// Splits what a pipe end delivers into lines. A line is the bytes up to and including a line
/// feed; the line feed is removed and then, when the line still ends with a carriage return, that
/// one carriage return. A last line that the stream ends without a line feed still counts (and
/// keeps a trailing carriage return, as it had no line feed). Lines have no length limit. Reads go
/// through a buffer of kBufferBytes. Owns the pipe end and closes it once the reading has ended,
/// or when destroyed.
class LineReader {
 public:
  static constexpr std::size_t kBufferBytes = 8192;

  explicit LineReader(PipeEnd source);

  /// The next line; nothing at the end of the stream or after a read error (see failed()). Blocks
  /// until a whole line or the end has arrived. After nothing, every later call gives nothing.
  std::optional<Line> next();

  /// True when the reading ended with a read error rather than the end of the stream; the
  /// unfinished line of the moment is dropped then.
  bool failed() const { return failed_; }

 private:
  bool fill();

  PipeEnd source_;
  std::vector<char> buffer_;
  std::size_t start_ = 0;  // first unread byte in buffer_
  std::size_t end_ = 0;    // one past the last byte read into buffer_
  bool finished_ = false;
  bool failed_ = false;
};

}  // namespace vantorelle::platform
