/*
 * Checks the life of a pipe's two ends and the writing of lines into it. The descriptors are
 * examined through the system itself, so closing and close-on-exec are seen from outside the
 * owning objects. Written lines are read back with the line reader, and a write after the reader
 * has gone must come back as an error value.
 */
#include "platform/pipe.h"

#include <fcntl.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "platform/line_reader.h"
#include "platform/signals.h"

namespace vantorelle::platform {
namespace {

// F_GETFD fails on a number that is not open. The answer holds only while nothing else has opened
// a descriptor, since the system hands out freed numbers again.
bool is_open(int fd) {
  return ::fcntl(fd, F_GETFD) != -1;
}

TEST(Pipe, EndsAreCloseOnExecAndCloseThemselves) {
  // Kept outside the block as plain numbers, so they can still be tested after the owning objects
  // are destroyed.
  int read_fd = -1;
  int write_fd = -1;
  {
    auto pipe = create_pipe();
    ASSERT_TRUE(pipe.ok()) << pipe.message();
    read_fd = pipe->read_end.native_handle();
    write_fd = pipe->write_end.native_handle();
    EXPECT_TRUE(::fcntl(read_fd, F_GETFD) & FD_CLOEXEC);
    EXPECT_TRUE(::fcntl(write_fd, F_GETFD) & FD_CLOEXEC);

    // A move hands over the descriptor and leaves the source invalid, so it has one owner.
    // Resetting that owner closes the read end while the write end stays open until the block
    // ends.
    PipeEnd moved = std::move(pipe->read_end);
    EXPECT_FALSE(pipe->read_end.valid());
    EXPECT_EQ(moved.native_handle(), read_fd);
    moved.reset();
    EXPECT_FALSE(is_open(read_fd));
    EXPECT_TRUE(is_open(write_fd));
  }
  EXPECT_FALSE(is_open(write_fd));
}

TEST(Pipe, WriteLineAddsOneLineFeed) {
  auto pipe = create_pipe();
  ASSERT_TRUE(pipe.ok());
  ASSERT_TRUE(write_line(pipe->write_end, R"({"update":{"phase":"idle"}})").ok());
  // An empty text still sends its line feed, so the reader gets an empty line and not the end of
  // input.
  ASSERT_TRUE(write_line(pipe->write_end, "").ok());
  pipe->write_end.reset();
  LineReader reader(std::move(pipe->read_end));
  EXPECT_EQ(reader.next()->bytes, R"({"update":{"phase":"idle"}})");
  EXPECT_EQ(reader.next()->bytes, "");
  EXPECT_FALSE(reader.next().has_value());
}

TEST(Pipe, WritingToAGoneReaderIsAnError) {
  // By default SIGPIPE would end the whole test process at the write; ignored, the write fails
  // with EPIPE, which is number 32 on Linux.
  ignore_sigpipe();
  auto pipe = create_pipe();
  ASSERT_TRUE(pipe.ok());
  pipe->read_end.reset();
  auto written = write_line(pipe->write_end, "nobody reads this");
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.message(), "Broken pipe (os error 32)");
}

}  // namespace
}  // namespace vantorelle::platform
