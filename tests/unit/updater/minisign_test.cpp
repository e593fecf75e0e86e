/*
 * Runs the minisign reader and verifier against keys and signatures produced by the shared test
 * signing keys. Each signature goes from text through Signature::parse to verify, in the prehashed
 * and the legacy form where the form matters. The later tests edit parsed structures or file text
 * one part at a time, so that each refusal can be tied to one cause and one message.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/base64/base64.h"
#include "support/minisign/minisign.h"
#include "support/signing.h"
#include "temp_folder.h"

namespace vantorelle::support::minisign {
namespace {

using testing::SignatureForm;

using testing::bytes_of;

// The helpers turn file text into parsed values. A parse failure is recorded with EXPECT and a
// default value is returned, so the test goes on and reports it instead of dereferencing an empty
// result.
class MinisignTest : public ::testing::Test {
 protected:
  static PublicKey key(const std::string& name = "main") {
    auto k = PublicKey::parse(testing::test_signing_keys().public_key(name));
    EXPECT_TRUE(k.ok()) << (k.ok() ? "" : k.message());
    return k.ok() ? *k : PublicKey{};
  }
  static Signature signature(const std::string& file_text) {
    auto s = Signature::parse(file_text);
    EXPECT_TRUE(s.ok()) << (s.ok() ? "" : s.message());
    return s.ok() ? *s : Signature{};
  }
};

TEST_F(MinisignTest, VerifiesBothFormsMadeByTheCli) {
  const std::string message = "a release package\n";
  for (SignatureForm form : {SignatureForm::Prehashed, SignatureForm::Legacy}) {
    const Signature sig =
        signature(testing::test_signing_keys().sign(message, "timestamp:1\tversion:1.2.3", form));
    EXPECT_EQ(sig.prehashed, form == SignatureForm::Prehashed);
    EXPECT_EQ(sig.trusted_comment, "timestamp:1\tversion:1.2.3");
    EXPECT_TRUE(verify(key(), sig, bytes_of(message)).ok());
  }
}

TEST_F(MinisignTest, VerifiesAnEmptyMessage) {
  for (SignatureForm form : {SignatureForm::Prehashed, SignatureForm::Legacy}) {
    // The empty span stands for a message of zero bytes, which must still verify in both forms.
    EXPECT_TRUE(
        verify(key(), signature(testing::test_signing_keys().sign("", "empty", form)), {}).ok());
  }
}

TEST_F(MinisignTest, RefusesWhatTheKeyDidNotSign) {
  const std::string message = "a release package\n";
  for (SignatureForm form : {SignatureForm::Prehashed, SignatureForm::Legacy}) {
    const Signature sig =
        signature(testing::test_signing_keys().sign(message, "version:1.2.3", form));

    // This text has the same length as the signed one and differs only in its last byte, so a
    // length comparison alone would not catch it.
    auto altered = verify(key(), sig, bytes_of("a release package!"));
    ASSERT_FALSE(altered.ok());
    EXPECT_EQ(altered.message(), kVerificationFailed);

    // The message is untouched here. The refusal comes from the second minisign signature, which
    // covers the trusted comment, and without it the version named there could be swapped freely.
    Signature other_comment = sig;
    other_comment.trusted_comment = "version:9.9.9";
    auto comment = verify(key(), other_comment, bytes_of(message));
    ASSERT_FALSE(comment.ok());
    EXPECT_EQ(comment.message(), kVerificationFailed);

    // Switching the algorithm byte changes what the signature is taken to cover.
    Signature switched = sig;
    switched.prehashed = !sig.prehashed;
    EXPECT_FALSE(verify(key(), switched, bytes_of(message)).ok());

    // The key ids differ, which has its own message, so a wrong key can be told from altered
    // content.
    auto stranger = verify(key("other"), sig, bytes_of(message));
    ASSERT_FALSE(stranger.ok());
    EXPECT_EQ(stranger.message(), kDifferentKey);
  }
}

TEST_F(MinisignTest, RefusesASignatureUnderAForgedKeyId) {
  // The other key's signature relabelled with the trusted key's id: the ids match, the maths not.
  Signature sig = signature(
      testing::test_signing_keys().sign("x", "version:1.0.0", SignatureForm::Prehashed, "other"));
  // With equal ids the different-key answer no longer applies, so only the signature check itself
  // can refuse.
  sig.key_id = key().key_id;
  auto result = verify(key(), sig, bytes_of("x"));
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.message(), kVerificationFailed);
}

TEST_F(MinisignTest, ReadsFilesStrictly) {
  const std::string pub = testing::test_signing_keys().public_key();
  const std::string sig = testing::test_signing_keys().sign("m", "c");
  // Splits at line feeds and drops them. The four lines are the untrusted comment, the signature,
  // the trusted comment and the global signature; the cases below rebuild files from them with
  // other line ends or order.
  const auto sig_lines = [&] {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = sig.find('\n', start)) != std::string::npos; start = end + 1) {
      lines.push_back(sig.substr(start, end - start));
    }
    return lines;
  }();
  ASSERT_EQ(sig_lines.size(), 4u);
  // A public key is 2 algorithm bytes, 8 id bytes and 32 key bytes. These 42 bytes make 42 / 3 * 4
  // = 56 base64 characters with no padding.
  const std::string pub_line = pub.substr(pub.find('\n') + 1, 56);

  // Accepted variants: no final line end, CRLF line ends.
  EXPECT_TRUE(PublicKey::parse(pub.substr(0, pub.size() - 1)).ok());
  EXPECT_TRUE(PublicKey::parse("untrusted comment: x\r\n" + pub_line + "\r\n").ok());
  EXPECT_TRUE(Signature::parse(sig_lines[0] + "\r\n" + sig_lines[1] + "\r\n" + sig_lines[2] +
                               "\r\n" + sig_lines[3])
                  .ok());

  // The cases cover missing or extra lines, a changed prefix, stray padding and a leading space.
  // Cutting the key line to 52 characters keeps the base64 valid but yields 39 bytes instead of
  // 42, so length must be checked after decoding.
  const std::string bad_keys[] = {
      "",
      pub_line,
      "untrusted comment: x\n",
      "untrusted comment: x\n" + pub_line + "\n\n",
      "untrusted comment: x\n" + pub_line + "\nmore\n",
      "Untrusted comment: x\n" + pub_line + "\n",
      "untrusted comment: x\n" + pub_line + "=\n",
      "untrusted comment: x\n" + pub_line.substr(0, 52) + "\n",
      "untrusted comment: x\n " + pub_line + "\n",
  };
  for (const auto& text : bad_keys) {
    auto k = PublicKey::parse(text);
    ASSERT_FALSE(k.ok()) << text;
    EXPECT_EQ(k.message(), kInvalidEncoding) << text;
  }

  const std::string l0 = sig_lines[0] + "\n", l1 = sig_lines[1] + "\n", l2 = sig_lines[2] + "\n",
                    l3 = sig_lines[3] + "\n";
  // The global signature is 64 bytes, or 88 characters with padding. Its first 84 characters
  // decode cleanly to 63 bytes, one too few. The other cases drop, add, swap or shorten lines, or
  // change the case of the trusted comment prefix.
  const std::string bad_signatures[] = {
      "",
      l0 + l1 + l2,
      l0 + l1 + l2 + l3 + "\n",
      l1 + l0 + l2 + l3,
      l0 + l1 + "Trusted comment: c\n" + l3,
      l0 + l1 + l2 + "AAAA\n",
      l0 + "AAAA\n" + l2 + l3,
      l0 + l1 + l2 + sig_lines[3].substr(0, 84) + "\n",
  };
  for (const auto& text : bad_signatures) {
    auto s = Signature::parse(text);
    ASSERT_FALSE(s.ok()) << text;
    EXPECT_EQ(s.message(), kInvalidEncoding) << text;
  }
}

TEST_F(MinisignTest, NamesUnknownAlgorithms) {
  const std::string pub = testing::test_signing_keys().public_key();
  auto key_bytes = *base64::decode(pub.substr(pub.find('\n') + 1, 56));
  // The algorithm name is the first two bytes. Encoding the altered bytes again keeps the length
  // and base64 valid, so the parser gets as far as the algorithm and must name it rather than
  // report a bad encoding.
  key_bytes[1] = 'X';
  auto k = PublicKey::parse("untrusted comment: x\n" + base64::encode(key_bytes) + "\n");
  ASSERT_FALSE(k.ok());
  EXPECT_EQ(k.message(), kUnexpectedAlgorithm);

  const std::string sig = testing::test_signing_keys().sign("m", "c");
  const auto first = sig.find('\n') + 1;
  const auto second = sig.find('\n', first);
  auto sig_bytes = *base64::decode(sig.substr(first, second - first));
  sig_bytes[0] = 'X';
  // The tail starts at the line feed itself, so the remaining lines stay as they were. Keys and
  // signatures report an unknown algorithm with different messages.
  auto s = Signature::parse(sig.substr(0, first) + base64::encode(sig_bytes) + sig.substr(second));
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.message(), kUnsupportedAlgorithm);
}

}  // namespace
}  // namespace vantorelle::support::minisign
