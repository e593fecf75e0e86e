#include <sodium.h>

#include <vector>

#include "support/minisign/minisign.h"

namespace vantorelle::support::minisign {
namespace {

bool sodium_ready() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

bool ed25519_holds(const std::array<std::uint8_t, 64>& signature, const std::uint8_t* message,
                   std::size_t length, const std::array<std::uint8_t, 32>& key) {
  return crypto_sign_verify_detached(signature.data(), message, length, key.data()) == 0;
}

}  // namespace

Result<void> verify(const PublicKey& key, const Signature& signature,
                    std::span<const std::uint8_t> message) {
  if (!sodium_ready())
    return make_error(kVerificationFailed);
  if (key.key_id != signature.key_id)
    return make_error(kDifferentKey);

  bool holds = false;
  if (signature.prehashed) {
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> hash{};
    crypto_generichash(hash.data(), hash.size(), message.data(), message.size(), nullptr, 0);
    holds = ed25519_holds(signature.signature, hash.data(), hash.size(), key.key);
  } else {
    holds = ed25519_holds(signature.signature, message.data(), message.size(), key.key);
  }
  if (!holds)
    return make_error(kVerificationFailed);

  std::vector<std::uint8_t> signed_comment(signature.signature.begin(), signature.signature.end());
  signed_comment.insert(signed_comment.end(), signature.trusted_comment.begin(),
                        signature.trusted_comment.end());
  if (!ed25519_holds(signature.global_signature, signed_comment.data(), signed_comment.size(),
                     key.key)) {
    return make_error(kVerificationFailed);
  }
  return {};
}

}  // namespace vantorelle::support::minisign
