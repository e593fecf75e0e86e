#pragma once
// The check of a downloaded package against the signature the manifest gives, with the configured
// public key, and the rule that the signature names the version the endpoint announced.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "support/core/result.h"
#include "support/minisign/minisign.h"

namespace vantorelle::framework::updater {

inline constexpr const char* kUnsignedVersion =
    "The update signature does not specify the version it was signed for, which "
    "`requireSignedVersion` requires. Re-sign and re-publish this release, or disable "
    "`requireSignedVersion`.";

// base64 text → the minisign file's text. Fails with the decoder's message, or, for bytes that are
// not UTF-8, "The signature ... could not be decoded, ...".
support::Result<std::string> decode_minisign_text(std::string_view base64_text);

// The rest of the first tab-separated field of the trusted comment that begins with "version:".
std::optional<std::string> signed_version(std::string_view trusted_comment);

// Whole check: decode and read key and signature, verify the package (prehashed or legacy form) and
// the trusted comment, then compare the signed version with the announced one.
support::Result<void> verify_release(std::string_view pubkey_base64,
                                     std::string_view signature_base64,
                                     std::string_view announced_version,
                                     bool require_signed_version,
                                     std::span<const std::uint8_t> package);

// The steps of verify_release, for checks that take the package in pieces.
struct KeyAndSignature {
  support::minisign::PublicKey key;
  support::minisign::Signature signature;
};
support::Result<KeyAndSignature> read_key_and_signature(std::string_view pubkey_base64,
                                                        std::string_view signature_base64);
support::Result<void> check_signed_version(const std::string& trusted_comment,
                                           std::string_view announced_version,
                                           bool require_signed_version);

}  // namespace vantorelle::framework::updater
