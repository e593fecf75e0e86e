#include "config/tools/brotli_compress.h"

#include <brotli/encode.h>

namespace vantorelle::config::tools {

support::Result<std::vector<std::uint8_t>> brotli_compress(std::span<const std::uint8_t> input) {
  // The widest standard window; the "large window" extension is left off because it makes streams
  // that plain RFC 7932 decoders reject.
  std::size_t size = BrotliEncoderMaxCompressedSize(input.size());
  if (size == 0)
    return support::make_error("input too large to compress");
  std::vector<std::uint8_t> output(size);
  if (BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_MAX_WINDOW_BITS, BROTLI_MODE_TEXT,
                            input.size(), input.data(), &size, output.data()) != BROTLI_TRUE) {
    return support::make_error("brotli compression failed");
  }
  output.resize(size);
  return output;
}

}  // namespace vantorelle::config::tools
