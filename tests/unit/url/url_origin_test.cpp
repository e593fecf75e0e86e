// Origins and their equality: tuples compare scheme, host and port; an opaque origin equals none.

#include <gtest/gtest.h>

#include <string>

#include "support/url/url.h"

namespace {

using vantorelle::support::url::Origin;
using vantorelle::support::url::Url;

// Parses the text and hands back its origin. A parse failure marks the test as failed without
// stopping it and yields an opaque origin, so a table loop still reaches its remaining cases;
// message() is read only from a failed result.
Origin origin_of(const std::string& text) {
  const auto url = Url::parse(text);
  EXPECT_TRUE(url.ok()) << text << ": " << (url.ok() ? "" : url.message());
  return url.ok() ? url->origin() : Origin::opaque();
}

struct SerializeCase {
  const char* input;
  const char* origin;
};

const SerializeCase kSerializeCases[] = {
    {"https://a.b:8080/x?y#z", "https://a.b:8080"},
    {"https://a.b:443/", "https://a.b"},
    {"HTTP://User:Pw@Example.COM/p", "http://example.com"},
    {"ws://h:80/", "ws://h"},
    {"wss://h:444/", "wss://h:444"},
    {"ftp://h:21/", "ftp://h"},
    {"http://[::1]:3000/", "http://[::1]:3000"},
    {"http://bücher.de/", "http://xn--bcher-kva.de"},
    {"file:///etc/passwd", "null"},
    {"data:text/html,<p>", "null"},
    {"about:blank", "null"},
    {"foo://h:1/", "null"},
    {"blob:https://a.b:8080/uuid", "https://a.b:8080"},
    {"blob:http://h/uuid", "http://h"},
    {"blob:file:///x", "null"},
    {"blob:foo://h/", "null"},
    {"blob:not a url", "null"},
};

TEST(UrlOrigin, Serializes) {
  for (const SerializeCase& c : kSerializeCases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(origin_of(c.input).serialize(), c.origin);
  }
}

TEST(UrlOrigin, TupleParts) {
  const Origin o = origin_of("https://Service.Example:8443/app");
  EXPECT_FALSE(o.is_opaque());
  EXPECT_EQ(o.scheme(), "https");
  EXPECT_EQ(o.host(), "service.example");
  EXPECT_EQ(o.port(), 8443);
  // Without a port in the text the origin holds no port at all, not the scheme's 443.
  EXPECT_EQ(origin_of("https://service.example/").port(), std::nullopt);
  EXPECT_TRUE(origin_of("data:,x").is_opaque());
}

struct EqualityCase {
  const char* a;
  const char* b;
  bool equal;
};

const EqualityCase kEqualityCases[] = {
    {"http://127.0.0.1:4173/", "http://127.0.0.1:4173/other?q#f", true},
    {"https://h/", "https://h:443/", true},
    {"http://h:80/", "http://h/", true},
    {"http://H/", "http://h/", true},
    {"http://0x7f.0.0.1/", "http://127.0.0.1/", true},
    {"http://u:p@h/", "http://h/", true},
    {"blob:https://h/uuid", "https://h/", true},
    {"http://h/", "https://h/", false},
    {"http://h:81/", "http://h/", false},
    {"http://h/", "http://h.other/", false},
    {"http://h/", "ws://h/", false},
    {"http://localhost/", "http://127.0.0.1/", false},
    {"file:///x", "file:///x", false},
    {"data:,a", "data:,a", false},
    {"blob:file:///x", "blob:file:///x", false},
    {"foo://h/", "foo://h/", false},
};

TEST(UrlOrigin, EqualityAsTheStandardDefinesIt) {
  for (const EqualityCase& c : kEqualityCases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    // Both orders are checked so that equality stays symmetric, and != must be the exact opposite
    // of ==.
    EXPECT_EQ(origin_of(c.a) == origin_of(c.b), c.equal);
    EXPECT_EQ(origin_of(c.b) == origin_of(c.a), c.equal);
    EXPECT_EQ(origin_of(c.a) != origin_of(c.b), !c.equal);
  }
}

TEST(UrlOrigin, AnOpaqueOriginEqualsNotEvenItself) {
  const Origin opaque = Origin::opaque();
  const Origin copy = opaque;
  // Comparing one object with itself rules out a shortcut by address in operator==.
  EXPECT_FALSE(opaque == opaque);
  EXPECT_FALSE(opaque == copy);
  EXPECT_FALSE(opaque == Origin::tuple("http", "h", std::nullopt));
  EXPECT_EQ(opaque.serialize(), "null");
}

TEST(UrlOrigin, ConstructedTuplesCompareByParts) {
  EXPECT_EQ(Origin::tuple("https", "a.b", 8080), origin_of("https://a.b:8080/"));
  EXPECT_NE(Origin::tuple("https", "a.b", 8081), origin_of("https://a.b:8080/"));
  EXPECT_EQ(Origin::tuple("https", "a.b", 8080).serialize(), "https://a.b:8080");
}

}  // namespace
