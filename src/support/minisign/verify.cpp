/*
 * Checks Ed25519 signatures with libsodium, over either a message or its BLAKE2b-512 digest. A
 * prehashed message goes through MessageHasher into verify_digest; a legacy one is checked
 * directly in verify. Both paths end in check_global, so success means that two signatures held
 * under the same key.
 */
#include <sodium.h>

#include <vector>

#include "support/minisign/minisign.h"

namespace vantorelle::support::minisign {
namespace {

// The hasher asks for the library's largest digest, which must match the 64-byte arrays used here.
static_assert(crypto_generichash_BYTES_MAX == 64);

bool sodium_ready() {
  // The static runs the initialisation once, even with several threads calling. sodium_init gives
  // 1 when it was already done, so only a negative value is a failure.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

bool ed25519_holds(const std::array<std::uint8_t, 64>& signature, const std::uint8_t* message,
                   std::size_t length, const std::array<std::uint8_t, 32>& key) {
  return crypto_sign_verify_detached(signature.data(), message, length, key.data()) == 0;
}

// The signature over the message (or its digest) holds; now the key id and the trusted comment.
Result<void> check_global(const PublicKey& key, const Signature& signature) {
  // The signed bytes must be contiguous: 64 signature bytes, then the comment without its prefix.
  std::vector<std::uint8_t> signed_comment(signature.signature.begin(), signature.signature.end());
  signed_comment.insert(signed_comment.end(), signature.trusted_comment.begin(),
                        signature.trusted_comment.end());
  if (!ed25519_holds(signature.global_signature, signed_comment.data(), signed_comment.size(),
                     key.key)) {
    return make_error(kVerificationFailed);
  }
  return {};
}

}  // namespace

struct MessageHasher::State {
  crypto_generichash_state sodium;
};

MessageHasher::MessageHasher() : state_(std::make_unique<State>()) {
  sodium_ready();
  // No key is used. The digest length given here must equal the one passed in finish.
  crypto_generichash_init(&state_->sodium, nullptr, 0, crypto_generichash_BYTES_MAX);
}
MessageHasher::~MessageHasher() = default;
// A moved-from hasher has a null state_, so it may only be assigned to or destroyed.
MessageHasher::MessageHasher(MessageHasher&&) noexcept = default;
MessageHasher& MessageHasher::operator=(MessageHasher&&) noexcept = default;

void MessageHasher::update(std::span<const std::uint8_t> piece) {
  crypto_generichash_update(&state_->sodium, piece.data(), piece.size());
}

// Ends the hash: call it once, after the last update.
std::array<std::uint8_t, 64> MessageHasher::finish() {
  std::array<std::uint8_t, 64> digest{};
  crypto_generichash_final(&state_->sodium, digest.data(), digest.size());
  return digest;
}

Result<void> verify_digest(const PublicKey& key, const Signature& signature,
                           const std::array<std::uint8_t, 64>& digest) {
  if (!sodium_ready())
    return make_error(kVerificationFailed);
  // Compared first, so that a wrong key gets its own error text instead of a plain verification
  // failure.
  if (key.key_id != signature.key_id)
    return make_error(kDifferentKey);
  if (!signature.prehashed)
    return make_error(kVerificationFailed);
  if (!ed25519_holds(signature.signature, digest.data(), digest.size(), key.key)) {
    return make_error(kVerificationFailed);
  }
  return check_global(key, signature);
}

Result<void> verify(const PublicKey& key, const Signature& signature,
                    std::span<const std::uint8_t> message) {
  if (!sodium_ready())
    return make_error(kVerificationFailed);
  if (key.key_id != signature.key_id)
    return make_error(kDifferentKey);
  if (signature.prehashed) {
    MessageHasher hasher;
    hasher.update(message);
    // verify_digest also runs check_global, so this path must not skip it or repeat it.
    return verify_digest(key, signature, hasher.finish());
  }
  if (!ed25519_holds(signature.signature, message.data(), message.size(), key.key)) {
    return make_error(kVerificationFailed);
  }
  return check_global(key, signature);
}

}  // namespace vantorelle::support::minisign
