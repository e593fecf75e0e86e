/*
 * Decodes a brotli stream by feeding it through two fixed 4096-byte buffers and appending each
 * round's output to a growing vector. The loop ends on success, on a decoder error or when the
 * input runs out early, and partial output is never returned.
 */
#include "config/assets/brotli_decode.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <memory>

namespace vantorelle::config {

namespace {

constexpr std::size_t kInputBufferSize = 4096;
constexpr std::size_t kOutputBufferSize = 4096;

struct DecoderDeleter {
  void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};

}  // namespace

std::optional<std::vector<std::uint8_t>> brotli_decode(std::span<const std::uint8_t> compressed) {
  std::unique_ptr<BrotliDecoderState, DecoderDeleter> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!decoder)
    return std::nullopt;

  std::vector<std::uint8_t> decoded;
  // Only a starting capacity; the vector grows further when the decoded data is longer than the
  // compressed data.
  decoded.reserve(compressed.size());
  std::array<std::uint8_t, kInputBufferSize> input{};
  std::array<std::uint8_t, kOutputBufferSize> output{};
  std::size_t taken = 0;  // bytes of `compressed` copied into `input` so far
  std::size_t available_in = 0;
  const std::uint8_t* next_in = input.data();

  for (;;) {
    // The buffer is refilled only once the decoder has used it up, so no unread byte is
    // overwritten. An input of 5000 bytes arrives as 4096 and then 904.
    if (available_in == 0 && taken < compressed.size()) {
      const std::size_t chunk = std::min(input.size(), compressed.size() - taken);
      std::copy_n(compressed.begin() + static_cast<std::ptrdiff_t>(taken), chunk, input.begin());
      taken += chunk;
      available_in = chunk;
      next_in = input.data();
    }
    std::size_t available_out = output.size();
    std::uint8_t* next_out = output.data();
    const BrotliDecoderResult result = BrotliDecoderDecompressStream(
        decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    // The decoder has advanced next_out past what it wrote, so this appends just those bytes,
    // possibly none.
    decoded.insert(decoded.end(), output.data(), next_out);

    switch (result) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        // Bytes after the end of the stream mean the stored data is not what was built.
        if (available_in != 0 || taken != compressed.size())
          return std::nullopt;
        return decoded;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
        // Without this check the loop would spin forever on a cut-off stream, since there is
        // nothing left to refill from. Empty input ends here too.
        if (taken == compressed.size())
          return std::nullopt;  // truncated
        break;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        break;
      case BROTLI_DECODER_RESULT_ERROR:
      default:
        return std::nullopt;
    }
  }
}

}  // namespace vantorelle::config
