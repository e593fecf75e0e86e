/*
 * Compresses inputs with the Brotli encoder and feeds the streams to the decoder under test.
 * Intact streams must give back the exact input, at sizes chosen around the 4,096-byte buffers;
 * streams that are cut short, extended or damaged must give no result at all rather than a partial
 * one. Both tests share the two helpers that compress and that generate poorly compressible data.
 */
#include "config/assets/brotli_decode.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantorelle::config {
namespace {

std::vector<std::uint8_t> compress(const std::vector<std::uint8_t>& input, int quality = 11) {
  // The size goes in as the capacity of the buffer and comes back as the number of bytes written,
  // which is why the buffer is shrunk to it afterwards.
  std::size_t size = BrotliEncoderMaxCompressedSize(input.size());
  std::vector<std::uint8_t> out(size);
  EXPECT_EQ(BrotliEncoderCompress(quality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, input.size(),
                                  input.data(), &size, out.data()),
            BROTLI_TRUE);
  out.resize(size);
  return out;
}

// Bytes that hardly compress, so both the stream and the result span many 4,096-byte buffers.
std::vector<std::uint8_t> noisy_bytes(std::size_t count) {
  std::vector<std::uint8_t> bytes(count);
  // A fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::uint32_t state = 12345;
  for (std::uint8_t& b : bytes) {
    // Unsigned arithmetic wraps at 32 bits, which this generator relies on. The top byte is taken
    // below because the low bits of such a generator repeat after short periods.
    state = state * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>(state >> 24);
  }
  return bytes;
}

TEST(BrotliDecode, RoundTripsAcrossBufferBoundaries) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> input;
  };
  // The last case is the reverse of the noisy ones: a tiny stream fills the output buffer many
  // times, so the decoder must keep draining output after its input has run out.
  const std::vector<Case> cases = {
      {"empty", {}},
      {"one byte", {'x'}},
      {"exactly one buffer", noisy_bytes(4096)},
      {"many buffers in and out", noisy_bytes(50'000)},
      {"small stream, large output", std::vector<std::uint8_t>(100'000, 'a')},
  };
  for (const Case& c : cases) {
    const std::vector<std::uint8_t> stream = compress(c.input);
    const auto decoded = brotli_decode(stream);
    ASSERT_TRUE(decoded.has_value()) << c.name;
    EXPECT_EQ(*decoded, c.input) << c.name;
  }
}

TEST(BrotliDecode, RejectsDamagedStreams) {
  const std::vector<std::uint8_t> input = noisy_bytes(20'000);
  const std::vector<std::uint8_t> stream = compress(input);
  // More than two buffers of stream are needed so that keeping 4096 bytes, or half of the stream,
  // really cuts it in the middle.
  ASSERT_GT(stream.size(), 8192u);

  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"no bytes", {}});
  // The cuts fall after the first byte, exactly at a buffer's end, halfway, and one byte before
  // the end.
  for (std::size_t keep :
       {std::size_t{1}, std::size_t{4096}, stream.size() / 2, stream.size() - 1}) {
    cases.push_back({"truncated", {stream.begin(), stream.begin() + static_cast<long>(keep)}});
  }
  std::vector<std::uint8_t> trailing = stream;
  // The stream itself is complete here; a single leftover byte must still make the decoder refuse
  // it.
  trailing.push_back(0);
  cases.push_back({"bytes after the end", trailing});
  cases.push_back({"not brotli", std::vector<std::uint8_t>(64, 0xFF)});
  std::vector<std::uint8_t> header = stream;
  header[0] ^= 0xFF;
  cases.push_back({"damaged header", header});

  for (const Case& c : cases) {
    EXPECT_FALSE(brotli_decode(c.bytes).has_value())
        << c.name << " (" << c.bytes.size() << " bytes)";
  }
}

}  // namespace
}  // namespace vantorelle::config
