/*
 * Sends bytes through a real pipe and checks how the reader cuts them into lines and judges each
 * one as UTF-8. Most tests go through a helper whose second thread writes chosen pieces while the
 * test's thread reads to the end, so the places where writes break vary but must not show in the
 * lines. Two tests use the pipe directly from one thread: one to place a character across the edge
 * of the reader's buffer, one to provoke a read error. An end of input and an error both stop the
 * lines, and only the reader's failed state tells them apart.
 */
#include "platform/line_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/pipe.h"

namespace vantorelle::platform {
namespace {

// Reads every line from a pipe into which a second thread writes `chunks`, one write each,
// then closes its end.
std::vector<Line> read_all_lines(const std::vector<std::string>& chunks) {
  auto pipe = create_pipe();
  EXPECT_TRUE(pipe.ok());
  // The thread takes over the write end, so its reset is what lets the reader see the end. Writing
  // needs its own thread because a pipe holds a limited amount: a long input would block the
  // writer before any reading began.
  std::thread writer([end = std::move(pipe->write_end), chunks]() mutable {
    for (const auto& chunk : chunks)
      EXPECT_TRUE(write_all(end, chunk).ok());
    end.reset();
  });
  LineReader reader(std::move(pipe->read_end));
  std::vector<Line> lines;
  while (auto line = reader.next())
    lines.push_back(std::move(*line));
  EXPECT_FALSE(reader.failed());
  EXPECT_FALSE(reader.next().has_value()) << "the end stays the end";
  // Joined only after reading to the end. Joining first could wait forever on a writer that is
  // itself waiting for room in the pipe.
  writer.join();
  return lines;
}

std::vector<std::string> texts(const std::vector<Line>& lines) {
  std::vector<std::string> out;
  for (const auto& line : lines)
    out.push_back(line.bytes);
  return out;
}

// A line ends at a line feed, and one carriage return directly before it goes too. "a\r\r\n"
// therefore gives "a\r", and "a\r" at the end of input keeps its carriage return because no line
// feed follows. In "pieces" the "\r" and "\n" arrive in separate writes and still count as one
// line ending.
TEST(LineReader, Framing) {
  struct Case {
    const char* name;
    std::vector<std::string> chunks;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"line feeds", {"a\nbc\n"}, {"a", "bc"}},
      {"carriage return and line feed", {"a\r\nbc\r\n"}, {"a", "bc"}},
      {"lone carriage return stays inside", {"a\rb\n"}, {"a\rb"}},
      {"only one carriage return goes", {"a\r\r\n"}, {"a\r"}},
      {"last line without a line feed", {"a\nlast"}, {"a", "last"}},
      {"a last carriage return without a line feed stays", {"a\r"}, {"a\r"}},
      {"empty lines", {"\n\r\n\n"}, {"", "", ""}},
      {"nothing at all", {}, {}},
      {"ends right after a line feed", {"a\n"}, {"a"}},
      {"pieces", {"ab", "c\r", "\nd", "e\n", "f"}, {"abc", "de", "f"}},
      {"byte by byte", {"x", "\r", "\n", "\n", "y"}, {"x", "", "y"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(texts(read_all_lines(c.chunks)), c.lines) << c.name;
}

TEST(LineReader, LinesLongerThanTheBufferComeWhole) {
  const std::string long_line(100'000, 'x');
  std::vector<std::string> chunks;
  // 100,000 bytes in steps of 7,000 make 14 full pieces and one of 2,000; substr shortens the last
  // by itself. The line ending comes only in the next piece.
  for (std::size_t at = 0; at < long_line.size(); at += 7'000)
    chunks.push_back(long_line.substr(at, 7'000));
  chunks.push_back("\r\nshort\n" + long_line);
  EXPECT_EQ(texts(read_all_lines(chunks)),
            (std::vector<std::string>{long_line, "short", long_line}));
}

// Validity belongs to the finished line, not to a write: "caf\xC3" alone would be broken, but with
// "\xA9" from the next write it is a whole character. Invalid bytes are kept in the line and only
// clear its flag.
TEST(LineReader, JudgesUtf8PerWholeLine) {
  const std::string e_acute = "\xC3\xA9";
  const auto lines = read_all_lines(
      {"caf\xC3", "\xA9\n", "bad \xFF byte\n", "\xE2\x82", "\xAC\n", "cut \xE2\x82"});
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].bytes, "caf" + e_acute);
  EXPECT_TRUE(lines[0].valid_utf8);
  EXPECT_EQ(lines[1].bytes, "bad \xFF byte");
  EXPECT_FALSE(lines[1].valid_utf8);
  EXPECT_EQ(lines[2].bytes, "\xE2\x82\xAC");
  EXPECT_TRUE(lines[2].valid_utf8) << "a character split across writes is one character";
  EXPECT_FALSE(lines[3].valid_utf8) << "a character cut off by the end is not";
}

TEST(LineReader, CharacterSplitAtTheBufferEdge) {
  // Written before reading starts, so the first read fills the buffer and ends between the two
  // bytes of the character.
  auto pipe = create_pipe();
  ASSERT_TRUE(pipe.ok());
  // One byte short of the buffer, so \xC3 takes the last place and \xA9 comes with the next read.
  // The same thread writes everything first, so all kBufferBytes + 7 bytes must fit into the pipe,
  // or the write would block with nobody reading.
  const std::string head(LineReader::kBufferBytes - 1, 'a');
  ASSERT_TRUE(write_all(pipe->write_end, head + "\xC3\xA9\nnext\n").ok());
  pipe->write_end.reset();
  LineReader reader(std::move(pipe->read_end));
  auto first = reader.next();
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->bytes, head + "\xC3\xA9");
  EXPECT_TRUE(first->valid_utf8);
  auto second = reader.next();
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->bytes, "next");
  EXPECT_FALSE(reader.next().has_value());
}

TEST(LineReader, ReadErrorEndsTheReading) {
  auto pipe = create_pipe();
  ASSERT_TRUE(pipe.ok());
  ASSERT_TRUE(write_all(pipe->write_end, "unread\n").ok());
  LineReader reader(std::move(pipe->write_end));  // a write end cannot be read
  // No line comes, just as at a normal end; failed() below is what marks it as an error.
  EXPECT_FALSE(reader.next().has_value());
  EXPECT_TRUE(reader.failed());
}

}  // namespace
}  // namespace vantorelle::platform
