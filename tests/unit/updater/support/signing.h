#pragma once
// minisign key pairs made at test time with the minisign CLI, and signatures made with them.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "temp_folder.h"

namespace vantorelle::testing {

enum class SignatureForm { Prehashed, Legacy };

class SigningKeys {
 public:
  // Makes the key pairs "main" and "other" in `dir`.
  explicit SigningKeys(const std::filesystem::path& dir);

  // The public-key file's text.
  std::string public_key(const std::string& key = "main") const;

  // Signs `bytes` and gives the signature file's text.
  std::string sign(std::string_view bytes, const std::string& trusted_comment,
                   SignatureForm form = SignatureForm::Prehashed,
                   const std::string& key = "main") const;
  std::string sign_file(const std::filesystem::path& file, const std::string& trusted_comment,
                        SignatureForm form = SignatureForm::Prehashed,
                        const std::string& key = "main") const;

 private:
  std::filesystem::path dir_;
};

// The key pairs of this test program: made once, in a folder of their own, kept to its end.
const SigningKeys& test_signing_keys();

// The bytes of `text`, as the verifiers take them.
std::span<const std::uint8_t> bytes_of(std::string_view text);

}  // namespace vantorelle::testing
