#include "framework/updater/streaming_release_check.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "framework/updater/release_signature.h"

namespace vantorelle::framework::updater {

struct StreamingReleaseCheck::State {
  std::string pubkey_base64, signature_base64, announced_version;
  bool require_signed_version = false;
  std::optional<KeyAndSignature> read;  // when both parse and the signature is prehashed
  std::optional<support::minisign::MessageHasher> hasher;

  // The worker: it owns `hasher` while it runs. The receiving thread publishes with a plain store
  // and wakes a sleeping worker only once a batch has gathered: a wake-up per 16 KiB piece costs
  // more than hashing it.
  std::thread worker;
  const std::uint8_t* base = nullptr;
  std::atomic<std::size_t> published{0};  // bytes at `base` that may be read
  std::atomic<bool> stopping{false};
  std::atomic<bool> sleeping{false};
  std::size_t announced = 0;  // the receiving thread's: what it last woke the worker for
  std::mutex mutex;
  std::condition_variable wake;

  void run_worker() {
    std::size_t hashed = 0;
    while (true) {
      std::size_t upto = published.load(std::memory_order_acquire);
      if (upto > hashed) {
        hasher->update({base + hashed, upto - hashed});
        hashed = upto;
        continue;
      }
      if (stopping.load(std::memory_order_acquire)) {
        if (published.load(std::memory_order_acquire) == hashed)
          return;
        continue;
      }
      std::unique_lock lock(mutex);
      sleeping.store(true, std::memory_order_seq_cst);
      wake.wait(lock, [&] {
        return published.load(std::memory_order_seq_cst) > hashed ||
               stopping.load(std::memory_order_seq_cst);
      });
      sleeping.store(false, std::memory_order_seq_cst);
    }
  }

  void nudge() {
    if (sleeping.load(std::memory_order_seq_cst)) {
      std::lock_guard lock(mutex);
      wake.notify_one();
    }
  }
};

StreamingReleaseCheck::StreamingReleaseCheck(std::string pubkey_base64,
                                             std::string signature_base64,
                                             std::string announced_version,
                                             bool require_signed_version)
    : state_(std::make_unique<State>()) {
  state_->pubkey_base64 = std::move(pubkey_base64);
  state_->signature_base64 = std::move(signature_base64);
  state_->announced_version = std::move(announced_version);
  state_->require_signed_version = require_signed_version;
  // Read failures are reported by `finish`, after the download, as verify_release reports them.
  auto read = read_key_and_signature(state_->pubkey_base64, state_->signature_base64);
  if (read && read->signature.prehashed) {
    state_->read = std::move(*read);
    state_->hasher.emplace();
  }
}

StreamingReleaseCheck::~StreamingReleaseCheck() {
  stop_background();
}

void StreamingReleaseCheck::add(std::span<const std::uint8_t> piece) {
  if (state_->hasher)
    state_->hasher->update(piece);
}

void StreamingReleaseCheck::start_background(const std::uint8_t* buffer) {
  if (!state_->hasher || state_->worker.joinable())
    return;
  state_->base = buffer;
  state_->published.store(0);
  state_->announced = 0;
  state_->stopping.store(false);
  // The worker only hashes; it has nothing that can fail.
  state_->worker = std::thread([state = state_.get()] { state->run_worker(); });
}

void StreamingReleaseCheck::published(std::size_t total_bytes) {
  constexpr std::size_t kBatch = 1 << 20;
  if (!state_->worker.joinable())
    return;
  state_->published.store(total_bytes, std::memory_order_seq_cst);
  if (total_bytes - state_->announced >= kBatch) {
    state_->announced = total_bytes;
    state_->nudge();
  }
}

void StreamingReleaseCheck::stop_background() {
  if (!state_->worker.joinable())
    return;
  state_->stopping.store(true, std::memory_order_seq_cst);
  {
    std::lock_guard lock(state_->mutex);
    state_->wake.notify_one();
  }
  state_->worker.join();
}

support::Result<void> StreamingReleaseCheck::finish(std::span<const std::uint8_t> package) {
  stop_background();
  if (!state_->read) {
    return verify_release(state_->pubkey_base64, state_->signature_base64,
                          state_->announced_version, state_->require_signed_version, package);
  }
  const auto& [key, signature] = *state_->read;
  if (auto verified = support::minisign::verify_digest(key, signature, state_->hasher->finish());
      !verified) {
    return verified;
  }
  return check_signed_version(signature.trusted_comment, state_->announced_version,
                              state_->require_signed_version);
}

}  // namespace vantorelle::framework::updater
