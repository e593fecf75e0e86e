// The accessors of a parsed URL, each against the serialisation the web's URL interface reports.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/url/url.h"

namespace {

using vantorelle::support::url::Url;

struct AccessorCase {
  const char* input;
  const char* href;
  const char* scheme;
  const char* username;
  const char* password;
  std::optional<std::string> host;
  std::optional<std::uint16_t> port;
  const char* path;
  std::optional<std::string> query;
  std::optional<std::string> fragment;
  bool special;
  bool opaque_path;
};

const AccessorCase kAccessorCases[] = {
    {"HTTPS://User:Pa%73s@EXAMPLE.com:8443/a/./b/../c?q=1#top",
     "https://User:Pa%73s@example.com:8443/a/c?q=1#top", "https", "User", "Pa%73s", "example.com",
     8443, "/a/c", "q=1", "top", true, false},
    {"http://example.com:80", "http://example.com/", "http", "", "", "example.com", std::nullopt,
     "/", std::nullopt, std::nullopt, true, false},
    {"http://[::FFFF:1.2.3.4]:8080/", "http://[::ffff:102:304]:8080/", "http", "", "",
     "[::ffff:102:304]", 8080, "/", std::nullopt, std::nullopt, true, false},
    {"http://0x7f.1/?#", "http://127.0.0.1/?#", "http", "", "", "127.0.0.1", std::nullopt, "/", "",
     "", true, false},
    {"foo://h/p?x#y", "foo://h/p?x#y", "foo", "", "", "h", std::nullopt, "/p", "x", "y", false,
     false},
    {"foo:/a/b", "foo:/a/b", "foo", "", "", std::nullopt, std::nullopt, "/a/b", std::nullopt,
     std::nullopt, false, false},
    {"mailto:someone@example.com", "mailto:someone@example.com", "mailto", "", "", std::nullopt,
     std::nullopt, "someone@example.com", std::nullopt, std::nullopt, false, true},
    {"file:///C|/x", "file:///C:/x", "file", "", "", "", std::nullopt, "/C:/x", std::nullopt,
     std::nullopt, true, false},
    {"http://bücher.de/ü?ü#ü", "http://xn--bcher-kva.de/%C3%BC?%C3%BC#%C3%BC", "http", "", "",
     "xn--bcher-kva.de", std::nullopt, "/%C3%BC", "%C3%BC", "%C3%BC", true, false},
};

TEST(UrlAccessors, ReportEachComponent) {
  for (const AccessorCase& c : kAccessorCases) {
    SCOPED_TRACE(c.input);
    const auto url = Url::parse(c.input);
    ASSERT_TRUE(url.ok()) << url.message();
    EXPECT_EQ(url->href(), c.href);
    EXPECT_EQ(url->scheme(), c.scheme);
    EXPECT_EQ(url->username(), c.username);
    EXPECT_EQ(url->password(), c.password);
    EXPECT_EQ(url->host(), c.host);
    EXPECT_EQ(url->port(), c.port);
    EXPECT_EQ(url->path(), c.path);
    EXPECT_EQ(url->query(), c.query);
    EXPECT_EQ(url->fragment(), c.fragment);
    EXPECT_EQ(url->is_special(), c.special);
    EXPECT_EQ(url->has_opaque_path(), c.opaque_path);
  }
}

TEST(UrlAccessors, HrefReparsesToItself) {
  for (const AccessorCase& c : kAccessorCases) {
    SCOPED_TRACE(c.input);
    const auto url = Url::parse(c.input);
    ASSERT_TRUE(url.ok());
    const auto again = Url::parse(url->href());
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again->href(), url->href());
  }
}

struct RelativeCase {
  const char* input;
  const char* base;
  const char* href;
};

const RelativeCase kRelativeCases[] = {
    {"/open-url", "http://127.0.0.1:4173/app/index.html?x#y", "http://127.0.0.1:4173/open-url"},
    {"../x", "http://h/a/b/c", "http://h/a/x"},
    {"?q", "http://h/a?old#f", "http://h/a?q"},
    {"#f", "http://h/a?q", "http://h/a?q#f"},
    {"//other:81/p", "https://h/a", "https://other:81/p"},
    {"\\\\other\\p", "https://h/a", "https://other/p"},
    {"https:rel", "https://h/a/b", "https://h/a/rel"},
    {"#frag", "data:text/plain,x", "data:text/plain,x#frag"},
    {"D|/x", "file:///C:/dir/f", "file:///D:/x"},
    {"/x", "file:///C:/dir/f", "file:///C:/x"},
};

TEST(UrlAccessors, ResolveAgainstABase) {
  for (const RelativeCase& c : kRelativeCases) {
    SCOPED_TRACE(c.input);
    const auto base = Url::parse(c.base);
    ASSERT_TRUE(base.ok()) << base.message();
    const auto url = Url::parse(c.input, *base);
    ASSERT_TRUE(url.ok()) << url.message();
    EXPECT_EQ(url->href(), c.href);
  }
}

}  // namespace
