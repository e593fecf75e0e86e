#pragma once
// The release check for a package that arrives in pieces. A prehashed signature's digest is taken
// while the package arrives, on a worker thread when the pieces land in a buffer that does not
// move, so that little is left once the last piece is in. The outcome is exactly that of
// verify_release over the whole package.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "support/core/result.h"

namespace vantorelle::framework::updater {

class StreamingReleaseCheck {
 public:
  StreamingReleaseCheck(std::string pubkey_base64, std::string signature_base64,
                        std::string announced_version, bool require_signed_version);
  ~StreamingReleaseCheck();
  StreamingReleaseCheck(const StreamingReleaseCheck&) = delete;
  StreamingReleaseCheck& operator=(const StreamingReleaseCheck&) = delete;

  // Hashes the next piece on the calling thread.
  void add(std::span<const std::uint8_t> piece);

  // From now on the pieces are the bytes at `buffer` (after those already added): a worker hashes
  // them up to what `published` announces. `buffer` must stay where it is until `stop_background`.
  void start_background(const std::uint8_t* buffer);
  void published(std::size_t total_bytes);
  // Waits until the worker has hashed every published byte; later pieces go through `add`.
  void stop_background();

  // `package` is the whole package as received.
  support::Result<void> finish(std::span<const std::uint8_t> package);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace vantorelle::framework::updater
