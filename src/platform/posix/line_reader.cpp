/*
 * Splits the bytes of a pipe into lines and marks each as valid UTF-8 or not. `next()` gathers a
 * line across as many `fill()` calls as it needs; the end of the pipe or a read error ends the
 * sequence for good.
 */
#include "platform/line_reader.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "support/utf8/utf8.h"

namespace vantorelle::platform {
namespace {

Line finished_line(std::string bytes) {
  // Checked before the move below empties `bytes`.
  const bool valid = support::utf8::is_valid(bytes);
  return Line{std::move(bytes), valid};
}

}  // namespace

LineReader::LineReader(PipeEnd source) : source_(std::move(source)), buffer_(kBufferBytes) {}

std::optional<Line> LineReader::next() {
  if (finished_)
    return std::nullopt;
  std::string line;
  for (;;) {
    const char* unread = buffer_.data() + start_;
    const std::size_t available = end_ - start_;
    if (const void* feed = std::memchr(unread, '\n', available)) {
      const auto length = static_cast<std::size_t>(static_cast<const char*>(feed) - unread);
      line.append(unread, length);
      start_ += length + 1;
      // "a\r\n" gives "a", and a bare "\n" gives an empty line, not the end.
      if (!line.empty() && line.back() == '\r')
        line.pop_back();
      return finished_line(std::move(line));
    }
    line.append(unread, available);
    // All unread bytes are in `line` now, so `fill()` may overwrite the buffer.
    start_ = end_ = 0;
    if (!fill()) {
      finished_ = true;
      source_.reset();
      // A last line without a newline still counts, but a read error discards the partial one.
      if (failed_ || line.empty())
        return std::nullopt;
      return finished_line(std::move(line));
    }
  }
}

bool LineReader::fill() {
  for (;;) {
    const auto got = ::read(source_.native_handle(), buffer_.data(), buffer_.size());
    if (got > 0) {
      start_ = 0;
      end_ = static_cast<std::size_t>(got);
      return true;
    }
    if (got == 0)
      return false;
    if (errno == EINTR)
      continue;
    failed_ = true;
    return false;
  }
}

}  // namespace vantorelle::platform
