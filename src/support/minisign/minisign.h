#pragma once
// minisign public-key and signature files, read strictly, and the verification of a message.
//
// Public-key file, two lines:   "untrusted comment: ..." / base64("Ed" key-id[8] public-key[32])
// Signature file, four lines:   "untrusted comment: ..." / base64(alg[2] key-id[8] signature[64])
//                               "trusted comment: ..."   / base64(global-signature[64])
// alg "ED" signs the BLAKE2b-512 hash of the message, "Ed" (the legacy form) the message itself.
// The global signature covers the signature bytes followed by the trusted comment.
// Lines end in "\n" or "\r\n"; the last line may lack its line end; nothing may follow.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "support/core/result.h"

namespace vantorelle::support::minisign {

inline constexpr const char* kInvalidEncoding = "Invalid encoding in minisign data";
inline constexpr const char* kDifferentKey =
    "The signature was created with a different key than the one provided";
inline constexpr const char* kUnexpectedAlgorithm = "Unexpected signature algorithm";
inline constexpr const char* kUnsupportedAlgorithm =
    "This signature algorithm is not supported by this implementation";
inline constexpr const char* kVerificationFailed = "The signature verification failed";

using KeyId = std::array<std::uint8_t, 8>;

struct PublicKey {
  KeyId key_id{};
  std::array<std::uint8_t, 32> key{};

  // Fails with kInvalidEncoding for a malformed file and kUnexpectedAlgorithm for a key that is not
  // an Ed25519 key.
  static Result<PublicKey> parse(std::string_view file_text);
};

struct Signature {
  bool prehashed = false;
  KeyId key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;  // without its "trusted comment: " prefix
  std::array<std::uint8_t, 64> global_signature{};

  // Fails with kInvalidEncoding for a malformed file and kUnsupportedAlgorithm for an algorithm
  // other than "Ed" and "ED".
  static Result<Signature> parse(std::string_view file_text);
};

// Key ids must match (kDifferentKey); then the signature over the message and the global signature
// over the signature and its trusted comment must both hold (kVerificationFailed).
Result<void> verify(const PublicKey& key, const Signature& signature,
                    std::span<const std::uint8_t> message);

// BLAKE2b-512 of a message given piece by piece, for checking a prehashed signature while the
// message still arrives.
class MessageHasher {
 public:
  MessageHasher();
  ~MessageHasher();
  MessageHasher(MessageHasher&&) noexcept;
  MessageHasher& operator=(MessageHasher&&) noexcept;

  void update(std::span<const std::uint8_t> piece);
  std::array<std::uint8_t, 64> finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// As `verify`, for a prehashed signature whose message's BLAKE2b-512 digest is given. A signature
// in the legacy form fails with kVerificationFailed here: it needs the message itself.
Result<void> verify_digest(const PublicKey& key, const Signature& signature,
                           const std::array<std::uint8_t, 64>& digest);

}  // namespace vantorelle::support::minisign
