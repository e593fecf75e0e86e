// Failures are values with a message, for every kind of invalid address.

#include <gtest/gtest.h>

#include <string>

#include "support/url/url.h"

namespace {

using vantorelle::support::url::Url;

struct FailureCase {
  const char* input;
  const char* base;  // nullptr: none
  const char* message;
};

const FailureCase kFailureCases[] = {
    {"", nullptr, "relative URL without a base"},
    {"/index.html", nullptr, "relative URL without a base"},
    {"127.0.0.1:8080", nullptr, "relative URL without a base"},
    {"x", "data:text/plain,x", "relative URL with a cannot-be-a-base base"},
    {"http://", nullptr, "empty host"},
    {"http://user@/", nullptr, "empty host"},
    {"http://:80/", nullptr, "empty host"},
    {"foo://:80/", nullptr, "empty host"},
    {"http://h:65536/", nullptr, "invalid port number"},
    {"http://h:99999999999999999999/", nullptr, "invalid port number"},
    {"http://h:8o/", nullptr, "invalid port number"},
    {"http://h:-1/", nullptr, "invalid port number"},
    {"http://256.0.0.1/", nullptr, "invalid IPv4 address"},
    {"http://1.2.3.4.5/", nullptr, "invalid IPv4 address"},
    {"http://4294967296/", nullptr, "invalid IPv4 address"},
    {"http://0x100.1.1.1/", nullptr, "invalid IPv4 address"},
    {"http://1..2/", nullptr, "invalid IPv4 address"},
    {"http://09/", nullptr, "invalid IPv4 address"},
    {"http://[::1/", nullptr, "invalid IPv6 address"},
    {"http://[1::2::3]/", nullptr, "invalid IPv6 address"},
    {"http://[1:2:3:4:5:6:7:8:9]/", nullptr, "invalid IPv6 address"},
    {"http://[::1.2.3.256]/", nullptr, "invalid IPv6 address"},
    {"http://[g::]/", nullptr, "invalid IPv6 address"},
    {"http://xn--a.com/", nullptr, "invalid international domain name"},
    {"http://\xE2\x80\x8D.com/", nullptr, "invalid international domain name"},
    {"http://%C2%AD/", nullptr, "invalid international domain name"},
    {"http://\xEF\xBF\xBD/", nullptr, "invalid international domain name"},
    {"http://a%20b/", nullptr, "invalid domain character"},
    {"http://a%25b/", nullptr, "invalid domain character"},
    {"http://a<b/", nullptr, "invalid domain character"},
    {"foo://a b/", nullptr, "invalid domain character"},
    {"x", "not a base", "relative URL without a base"},
};

TEST(UrlFailure, MessagesNameTheFault) {
  for (const FailureCase& c : kFailureCases) {
    SCOPED_TRACE(c.input);
    if (c.base == nullptr) {
      const auto url = Url::parse(c.input);
      ASSERT_FALSE(url.ok()) << url->href();
      EXPECT_EQ(url.message(), c.message);
      continue;
    }
    const auto base = Url::parse(c.base);
    if (!base.ok()) {
      // An unparsable base is itself the failure.
      EXPECT_EQ(base.message(), c.message);
      continue;
    }
    const auto url = Url::parse(c.input, *base);
    ASSERT_FALSE(url.ok()) << url->href();
    EXPECT_EQ(url.message(), c.message);
  }
}

TEST(UrlFailure, IllFormedUtf8ReadsAsReplacementCharacters) {
  const auto url = Url::parse("http://h/\xFF\xC3(\xE2\x82?\xC3\xA9");
  ASSERT_TRUE(url.ok());
  EXPECT_EQ(url->href(), "http://h/%EF%BF%BD%EF%BF%BD(%EF%BF%BD?%C3%A9");
}

TEST(UrlFailure, EmbeddedNulIsKeptOutOfHostNames) {
  const std::string input("http://exa\0mple\xC3\xA4.com/", 22);
  const auto url = Url::parse(input);
  ASSERT_FALSE(url.ok());
  EXPECT_EQ(url.message(), "invalid domain character");
}

}  // namespace
