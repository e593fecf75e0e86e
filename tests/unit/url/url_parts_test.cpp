// The pieces behind the parser: IPv4 and IPv6 forms, Punycode and domain to ASCII.

#include <gtest/gtest.h>

#include <string>

#include "support/url/idna.h"
#include "support/url/ipv4.h"
#include "support/url/ipv6.h"
#include "support/url/punycode.h"
#include "support/url/utf8.h"

namespace {

using namespace vantorelle::support::url::detail;

// The last part fills all the bytes that the earlier parts leave: in 1.2.3 the 3 covers two bytes,
// giving 0x01020003, so 1.2.65536 is one too large for its 16 bits. A leading 0 means octal, which
// makes 0177 equal 127 and 08 invalid. One trailing dot is accepted, an empty part in the middle
// is not.
TEST(UrlParts, Ipv4Forms) {
  const struct {
    const char* text;
    std::optional<std::uint32_t> address;
  } cases[] = {
      {"127.0.0.1", 0x7F000001},
      {"0x7f.1", 0x7F000001},
      {"0177.0.0.1", 0x7F000001},
      {"2130706433", 0x7F000001},
      {"127.1", 0x7F000001},
      {"1.2.3", 0x01020003},
      {"0x", 0},
      {"1.2.3.4.", 0x01020304},
      {"0XFFFFFFFF", 0xFFFFFFFF},
      {"4294967296", std::nullopt},
      {"1.256.1.1", std::nullopt},
      {"1.2.3.4.5", std::nullopt},
      {"08", std::nullopt},
      {"1..1", std::nullopt},
      {"1.2.65536", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_ipv4(c.text), c.address);
  }
  EXPECT_EQ(serialize_ipv4(0x0A000001), "10.0.0.1");
}

// Only the last label counts, after one trailing dot is dropped. Decimal digits suffice, so 09 is
// a number here although parse_ipv4 rejects the similar 08 as bad octal.
TEST(UrlParts, EndsInANumber) {
  EXPECT_TRUE(ends_in_a_number("a.1"));
  EXPECT_TRUE(ends_in_a_number("a.0x1f."));
  EXPECT_TRUE(ends_in_a_number("09"));
  EXPECT_FALSE(ends_in_a_number("1.a"));
  EXPECT_FALSE(ends_in_a_number("a.0xg"));
  EXPECT_FALSE(ends_in_a_number(""));
}

// The longest run of zero pieces becomes "::", so 1:0:0:2:0:0:0:3 shortens its run of three, not
// the earlier run of two; a single zero piece stays written out. A dotted IPv4 tail takes two
// pieces, which is why seven pieces before it are one too many.
TEST(UrlParts, Ipv6RoundTrips) {
  const struct {
    const char* text;
    const char* serialized;  // nullptr: invalid
  } cases[] = {
      {"::", "[::]"},
      {"::1", "[::1]"},
      {"1::", "[1::]"},
      {"1:0:0:2:0:0:0:3", "[1:0:0:2::3]"},
      {"1:0:0:0:2:0:0:3", "[1::2:0:0:3]"},
      {"0:1:0:1:0:1:0:1", "[0:1:0:1:0:1:0:1]"},
      {"::ffff:10.0.0.1", "[::ffff:a00:1]"},
      {"ABCD:EF01::", "[abcd:ef01::]"},
      {":1", nullptr},
      {"1:", nullptr},
      {"1:::2", nullptr},
      {"12345::", nullptr},
      {"::1.2.3", nullptr},
      {"::01.2.3.4", nullptr},
      {"1:2:3:4:5:6:7:1.2.3.4", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto address = parse_ipv6(c.text);
    if (c.serialized == nullptr) {
      EXPECT_FALSE(address.has_value());
    } else {
      // ASSERT leaves the test here on a failed parse, before the empty optional would be
      // dereferenced below.
      ASSERT_TRUE(address.has_value());
      EXPECT_EQ(serialize_ipv6(*address), c.serialized);
    }
  }
}

TEST(UrlParts, PunycodeAsRfc3492) {
  EXPECT_EQ(punycode_encode(U"b\u00FCcher"), "bcher-kva");
  EXPECT_EQ(punycode_encode(U"\u4F8B\u3048"), "r8jz45g");
  EXPECT_EQ(punycode_decode("bcher-kva"), std::u32string(U"b\u00FCcher"));
  EXPECT_EQ(punycode_decode("ls8h"), std::u32string(U"\U0001F4A9"));
  // The digit 9 has the value 35, above the highest threshold of 26, so this number never reaches
  // its final digit.
  EXPECT_FALSE(punycode_decode("99999999999").has_value());
  EXPECT_FALSE(punycode_decode("b\xC3\xBC-kva").has_value());
}

// The sharp s is kept and encoded rather than turned into ss, and the ideographic full stop
// separates labels like a dot. A soft hyphen maps to nothing, which leaves an empty domain and so
// a failure.
TEST(UrlParts, DomainToAscii) {
  const struct {
    const char* domain;
    const char* ascii;  // nullptr: failure
  } cases[] = {
      {"EXAMPLE.com", "example.com"},
      {"ab--c.com", "ab--c.com"},
      {"b\xC3\xBC"
       "cher.de",
       "xn--bcher-kva.de"},
      {"fa\xC3\x9F.de", "xn--fa-hia.de"},
      {"\xC3\xA4-.com", "xn----zfa.com"},
      {"-\xC3\xA4.com", "xn----0fa.com"},
      {"ab--\xC3\xA4.com", "xn--ab---ooa.com"},
      {"a\xE3\x80\x82"
       "b",
       "a.b"},
      {"XN--BCHER-KVA.de", "xn--bcher-kva.de"},
      {"xn--a.com", nullptr},
      {"xn--.com", nullptr},
      {"xn--abc-.com", nullptr},
      {"\xC2\xAD", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.domain);
    const auto ascii = domain_to_ascii(c.domain);
    if (c.ascii == nullptr) {
      // The value is streamed only when this expectation fails, which is just when there is one.
      EXPECT_FALSE(ascii.has_value()) << *ascii;
    } else {
      EXPECT_EQ(ascii, std::optional<std::string>(c.ascii));
    }
  }
}

TEST(UrlParts, Utf8Sanitising) {
  EXPECT_EQ(sanitize_utf8("a\xC3\xA9"), "a\xC3\xA9");
  EXPECT_EQ(sanitize_utf8("\xE0\xA0"), "\xEF\xBF\xBD");
  // After ED a surrogate's second byte is out of range, so each of the three bytes is replaced
  // separately, unlike the cut-off sequence above.
  EXPECT_EQ(sanitize_utf8("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
  // Above U+10FFFF: the lead byte and each continuation byte are replaced one by one.
  EXPECT_EQ(sanitize_utf8("\xF4\x90\x80\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_FALSE(is_valid_utf8("\xC0\x80"));
  EXPECT_EQ(decode_utf8("\xF0\x9F\x92\xA9"), std::u32string(U"\U0001F4A9"));
}

}  // namespace
