// libFuzzer target for the signature and key parsers: base64, the minisign public-key and signature
// files, the trusted comment's version field and verification against a fixed message.
//
// The first byte chooses what the rest is: 0 a public-key file, 1 a signature file, 2 the base64 of
// either as the manifest and the settings carry them, 3 a trusted comment.
//
// Long run, in a build configured with the fuzz preset:
//   build-fuzz/tests/unit/updater/minisign_fuzz -max_total_time=600 \
//     tests/unit/updater/fuzz/seeds/minisign
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "framework/updater/release_signature.h"
#include "support/base64/base64.h"
#include "support/minisign/minisign.h"

namespace {

namespace minisign = vantorelle::support::minisign;
namespace updater = vantorelle::framework::updater;

constexpr std::string_view kMessage = "fuzzed message";

void try_key_and_signature(std::string_view text) {
  auto key = minisign::PublicKey::parse(text);
  auto signature = minisign::Signature::parse(text);
  if (key && signature) {
    (void)minisign::verify(
        *key, *signature,
        {reinterpret_cast<const std::uint8_t*>(kMessage.data()), kMessage.size()});
  }
  if (signature)
    (void)updater::signed_version(signature->trusted_comment);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0)
    return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] % 4) {
    case 0:
      (void)minisign::PublicKey::parse(rest);
      break;
    case 1:
      try_key_and_signature(rest);
      break;
    case 2: {
      if (auto decoded = vantorelle::support::base64::decode(rest)) {
        if (vantorelle::support::base64::encode(*decoded) != rest)
          __builtin_trap();
      }
      if (auto text = updater::decode_minisign_text(rest))
        try_key_and_signature(*text);
      (void)updater::verify_release(
          rest, rest, "1.2.3", true,
          {reinterpret_cast<const std::uint8_t*>(kMessage.data()), kMessage.size()});
      break;
    }
    default:
      (void)updater::signed_version(rest);
      break;
  }
  return 0;
}
