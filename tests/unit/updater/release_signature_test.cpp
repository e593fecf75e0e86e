/*
 * Tests the release check that joins base64 decoding, minisign verification and the version named
 * in the trusted comment. The fixture signs a small pretend package and passes the encoded key and
 * signature to verify_release, whose result is compared with an expected outcome or message. The
 * streaming check is then fed the same inputs in pieces and must reach the same verdict as the
 * whole check. Keys and their folder are shared by the suite, so tests must not change them.
 */
#include <gtest/gtest.h>

#include <string>

#include "framework/updater/release_signature.h"
#include "framework/updater/streaming_release_check.h"
#include "support/base64/base64.h"
#include "support/signing.h"
#include "temp_folder.h"

namespace vantorelle::framework::updater {
namespace {

using testing::SignatureForm;
namespace base64 = support::base64;

// The span borrows the text without copying, so the text must outlive it.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Keys are made once for the suite because the tests only read them. The sign helper can use
// another key, but check verifies against the main one, which is how a foreign signature is
// tested.
class ReleaseSignature : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new testing::TempFolder();
    keys_ = new testing::SigningKeys(dir_->path());
  }
  static void TearDownTestSuite() {
    // The keys were built on the folder's path, so they go before the folder is removed.
    delete keys_;
    delete dir_;
  }

  static std::string pubkey(const std::string& key = "main") {
    return base64::encode(keys_->public_key(key));
  }
  static std::string sign(const std::string& comment, SignatureForm form = SignatureForm::Prehashed,
                          const std::string& key = "main") {
    return base64::encode(keys_->sign(kPackage, comment, form, key));
  }
  static support::Result<void> check(const std::string& signature, const std::string& announced,
                                     bool require = true, std::string_view package = kPackage) {
    return verify_release(pubkey(), signature, announced, require, bytes_of(package));
  }

  static constexpr std::string_view kPackage = "MZ pretend installer bytes\n";
  static testing::TempFolder* dir_;
  static testing::SigningKeys* keys_;
};
testing::TempFolder* ReleaseSignature::dir_ = nullptr;
testing::SigningKeys* ReleaseSignature::keys_ = nullptr;

TEST_F(ReleaseSignature, AcceptsBothFormsSignedForTheAnnouncedVersion) {
  // The last comment shows two rules at once: repeated leading v characters are ignored, and the
  // first version field wins. Taking the second field would compare 9 with 1.2.3 and refuse.
  const char* comments[] = {"timestamp:1700000000\tfile:setup.exe\tversion:1.2.3", "version:1.2.3",
                            "version:v1.2.3", "file:x\tversion:vv1.2.3\tversion:9"};
  for (SignatureForm form : {SignatureForm::Prehashed, SignatureForm::Legacy}) {
    for (const char* comment : comments) {
      auto r = check(sign(comment, form), "1.2.3");
      EXPECT_TRUE(r.ok()) << comment << ": " << (r.ok() ? "" : r.message());
    }
  }
}

TEST_F(ReleaseSignature, ComparesVersionsByEveryPart) {
  struct Case {
    const char* signed_for;
    const char* announced;
    bool accepted;
  };
  // Build metadata counts here, although semantic version precedence ignores it, so 1.2.3+b is
  // refused for 1.2.3. An empty signed version is still a version field, so it fails as a mismatch
  // and not as an unsigned version.
  const Case cases[] = {
      {"1.2.3", "1.2.3", true},
      {"v1.2.3", "1.2.3", true},
      {"1.2.3", "v1.2.3", true},
      {"1.2.3-rc.1+b", "1.2.3-rc.1+b", true},
      {"1.2.4", "1.2.3", false},
      {"1.2.3+b", "1.2.3", false},
      {"1.2.3-rc.1", "1.2.3", false},
      {"nightly", "nightly", true},  // neither reads as a version: the texts must match
      {"nightly", "1.2.3", false},
      {"1.2", "1.2.3", false},
      {"", "1.2.3", false},
  };
  for (const Case& c : cases) {
    auto r = check(sign(std::string("version:") + c.signed_for), c.announced);
    EXPECT_EQ(r.ok(), c.accepted) << c.signed_for << " / " << c.announced;
    if (!c.accepted && !r.ok()) {
      EXPECT_EQ(r.message(), std::string("The update was signed for version ") + c.signed_for +
                                 " but the update endpoint announced version " + c.announced +
                                 ". The endpoint response may have been tampered with to force "
                                 "installing a different release.");
    }
  }
}

TEST_F(ReleaseSignature, RequiresASignedVersionOnlyWhenConfigured) {
  // None of these holds a version field: the name is case-sensitive and must start the field, so a
  // capital letter or a leading space disqualifies it. The same signatures pass once the
  // requirement is off, which shows that nothing else is wrong with them.
  for (const char* comment :
       {"timestamp:1\tfile:setup.exe", "", "Version:1.2.3", " version:1.2.3"}) {
    auto required = check(sign(comment), "1.2.3", true);
    ASSERT_FALSE(required.ok()) << comment;
    EXPECT_EQ(required.message(), kUnsignedVersion);
    EXPECT_TRUE(check(sign(comment), "1.2.3", false).ok()) << comment;
  }
}

TEST_F(ReleaseSignature, RefusesWhatTheKeyDidNotSign) {
  // The signature is genuine but covers kPackage, so only the content differs.
  auto altered = check(sign("version:1.2.3"), "1.2.3", true, "MZ another installer\n");
  ASSERT_FALSE(altered.ok());
  EXPECT_EQ(altered.message(), "The signature verification failed");

  auto stranger = check(sign("version:1.2.3", SignatureForm::Prehashed, "other"), "1.2.3");
  ASSERT_FALSE(stranger.ok());
  EXPECT_EQ(stranger.message(),
            "The signature was created with a different key than the one provided");
}

TEST_F(ReleaseSignature, PassesOnTheDecodersMessages) {
  const std::string good = sign("version:1.2.3");
  struct Case {
    std::string pubkey;
    std::string signature;
    std::string message;
  };
  // Valid base64 whose content is not valid UTF-8, so it passes the decoder and fails at the step
  // that turns bytes into text.
  const std::string not_utf8 = base64::encode(std::string_view("untrusted comment: \xff\n"));
  // Errors come from successive layers: base64 symbols, length and padding first, then UTF-8, then
  // the minisign format. Dropping the last character of the good signature leaves an incomplete
  // group of four, whether that character was padding or not. The key goes through the same
  // decoding, so a bad key fails even beside a good signature.
  const Case cases[] = {
      {pubkey(), "!!!!", "Invalid symbol 33, offset 0."},
      {pubkey(), good.substr(0, good.size() - 1), "Invalid padding"},
      {pubkey(), "QUJD=", "Invalid padding"},
      {"Zh==", good, "Invalid last symbol 104 ('h') at offset 1, decoded as 33."},
      {pubkey(), "QUJDR", "Invalid input length: 5"},
      {pubkey(), not_utf8,
       "The signature " + not_utf8 +
           " could not be decoded, please check if it is a valid base64 string. The signature "
           "must be the contents of the `.sig` file generated by the framework's bundler, as a "
           "string."},
      {pubkey(), base64::encode(std::string_view("just text")),
       "Invalid encoding in minisign data"},
      {base64::encode(std::string_view("untrusted comment: x\nRWQ=\n")), good,
       "Invalid encoding in minisign data"},
  };
  for (const Case& c : cases) {
    auto r = verify_release(c.pubkey, c.signature, "1.2.3", true, bytes_of(kPackage));
    ASSERT_FALSE(r.ok()) << c.signature;
    EXPECT_EQ(r.message(), c.message) << c.signature;
  }
}

// Feeds the package in pieces, first on the caller's thread, then from a buffer behind a worker,
// then on the caller's thread again, as a download whose body outgrows its announced length does.
support::Result<void> check_in_pieces(StreamingReleaseCheck& check, std::string_view package) {
  std::vector<std::uint8_t> buffer;
  // The worker reads through a raw pointer into this buffer, so it must not reallocate. Reserving
  // the full size keeps every push_back in place.
  buffer.reserve(package.size());
  const auto bytes = bytes_of(package);
  // kPackage has 27 bytes, so bytes 0 to 8 are added directly, 9 to 17 go through the worker and
  // 18 to 26 are added directly again.
  const std::size_t third = package.size() / 3;
  for (std::size_t i = 0; i < third; ++i) {
    buffer.push_back(bytes[i]);
    check.add(bytes.subspan(i, 1));
  }
  // The pointer marks where the next byte will land, so the worker starts just after what was
  // already added.
  check.start_background(buffer.data() + buffer.size());
  const std::size_t before = buffer.size();
  for (std::size_t i = third; i < 2 * third; ++i) {
    buffer.push_back(bytes[i]);
    // The byte is written before it is announced, since the worker may read it from then on. The
    // count is a running total from the start of the background stretch, here 1 up to 9, not the
    // size of the last piece.
    check.published(buffer.size() - before);
  }
  // The worker must be stopped before add is called again, so that the two do not feed the check
  // at once and the bytes stay in order.
  check.stop_background();
  for (std::size_t i = 2 * third; i < package.size(); ++i) {
    buffer.push_back(bytes[i]);
    check.add(bytes.subspan(i, 1));
  }
  // The whole buffer is handed over as well, since a legacy signature covers the message itself
  // and not a hash of it.
  return check.finish(buffer);
}

TEST_F(ReleaseSignature, AStreamedCheckAgreesWithTheWholeCheck) {
  struct Case {
    std::string signature;
    std::string announced;
    std::string_view package;
  };
  const std::string other_package = "MZ another installer\n";
  const Case cases[] = {
      {sign("version:1.2.3"), "1.2.3", kPackage},
      {sign("version:1.2.3", SignatureForm::Legacy), "1.2.3", kPackage},
      {sign("version:1.2.3"), "1.2.3", other_package},
      {sign("version:1.2.3", SignatureForm::Legacy), "1.2.3", other_package},
      {sign("version:1.2.4"), "1.2.3", kPackage},
      {sign("timestamp:1"), "1.2.3", kPackage},
      {sign("version:1.2.3", SignatureForm::Prehashed, "other"), "1.2.3", kPackage},
      {"!!!!", "1.2.3", kPackage},
  };
  for (const Case& c : cases) {
    // The whole check serves as the reference, so the table needs no expected outcomes. A
    // malformed signature such as "!!!!" does not stop construction or feeding; its error comes
    // out of finish.
    const auto whole =
        verify_release(pubkey(), c.signature, c.announced, true, bytes_of(c.package));
    StreamingReleaseCheck check(pubkey(), c.signature, c.announced, true);
    const auto streamed = check_in_pieces(check, c.package);
    ASSERT_EQ(streamed.ok(), whole.ok()) << c.signature;
    if (!whole.ok()) {
      EXPECT_EQ(streamed.message(), whole.message());
    }
  }
}

TEST_F(ReleaseSignature, AnAbandonedStreamedCheckEndsItsWorker) {
  // Declared before the check, so it is destroyed after it and the worker never reads freed
  // memory. Both bytes_of calls view the same static text, which makes their iterators a valid
  // pair.
  std::vector<std::uint8_t> buffer(bytes_of(kPackage).begin(), bytes_of(kPackage).end());
  StreamingReleaseCheck check(pubkey(), sign("version:1.2.3"), "1.2.3", true);
  check.start_background(buffer.data());
  // Announces 13 of the 27 bytes, so the worker is left waiting for more when the check is
  // destroyed.
  check.published(buffer.size() / 2);
  // Destroyed without finish, as a failed download leaves it: nothing may hang or crash.
}

TEST(SignedVersion, TakesTheFirstVersionField) {
  EXPECT_EQ(signed_version("version:1"), "1");
  EXPECT_EQ(signed_version("a:b\tversion:2\tversion:3"), "2");
  // A present but empty field gives an empty string, while a missing one gives nullopt. Callers
  // rely on the difference to tell a mismatch from an unsigned version. Fields are split at tabs,
  // so "a version:1" is a single field that does not start with the name.
  EXPECT_EQ(signed_version("version:"), "");
  EXPECT_EQ(signed_version("a version:1\tb"), std::nullopt);
  EXPECT_EQ(signed_version(""), std::nullopt);
}

}  // namespace
}  // namespace vantorelle::framework::updater
