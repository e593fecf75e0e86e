/*
 * Checks the text-only screening of requests: which may load the page's main document and are held
 * back, which addresses are about: pages, and how a fragment is cut off. The screen works on
 * addresses and two request headers alone, so it may hold back more than the main document.
 */
#include "framework/gtk/navigation/request_screen.h"

#include <gtest/gtest.h>

#include <string>

namespace vantorelle::framework::gtk::navigation {
namespace {

struct ScreenCase {
  const char* what;
  // The fields are, in order, the request's address, the address it was redirected from, the
  // page's address, Accept and Sec-Fetch-Dest; an empty string means absent.
  RequestFacts request;
  bool held_back;
};

constexpr std::string_view kPage = "http://127.0.0.1:8000/notes";

TEST(RequestScreen, HoldsBackWhatMayBeTheMainDocument) {
  // One matching sign is enough: the page's address without its fragment, a redirect from that
  // address, or a header that asks for a document. In the last case the redirect source and the
  // page's address are both empty, and two empty strings must not count as a match.
  const ScreenCase cases[] = {
      {"the page's own address", {kPage, "", kPage, "", ""}, true},
      {"the page's address with another fragment",
       {"http://127.0.0.1:8000/notes#b", "", "http://127.0.0.1:8000/notes#a", "", ""},
       true},
      {"a redirect away from the page's address",
       {"http://other.example/x", kPage, kPage, "", ""},
       true},
      {"a document request by its Sec-Fetch-Dest",
       {"https://other.example/", "", kPage, "", "document"},
       true},
      {"a frame's document request by its Accept",
       {"http://other.example/", "", kPage, kDocumentAccept, ""},
       true},
      {"a custom-scheme page (no headers)",
       {"app://app.invalid/index.html", "", "app://app.invalid/index.html", "", ""},
       true},
      {"a sub-resource",
       {"http://127.0.0.1:8000/style.css", "", kPage, "text/css,*/*;q=0.1", "style"},
       false},
      {"a sub-frame's document on a trustworthy origin",
       {"http://127.0.0.1:8000/frame", "", kPage, kDocumentAccept, "iframe"},
       true},  // held back by its Accept; the view lets it go
      {"a redirect of another load",
       {"http://other.example/y", "http://127.0.0.1:8000/a", kPage, "", ""},
       false},
      {"an image whose address only starts like the page's",
       {"http://127.0.0.1:8000/notes/pic.png", "", kPage, "image/*", "image"},
       false},
      {"any request while the page has no address yet",
       {"http://127.0.0.1:8000/", "", "", "", ""},
       false},
  };
  for (const ScreenCase& c : cases)
    EXPECT_EQ(may_load_main_document(c.request), c.held_back) << c.what;
}

TEST(RequestScreen, AboutAddressesInAnyCase) {
  EXPECT_TRUE(is_about_uri("about:blank"));
  EXPECT_TRUE(is_about_uri("ABOUT:blank"));
  EXPECT_TRUE(is_about_uri("about:srcdoc"));
  EXPECT_FALSE(is_about_uri("about"));
  // The prefix counts only at the very start of the address, and it includes the colon.
  EXPECT_FALSE(is_about_uri("http://about:blank@x/"));
  EXPECT_FALSE(is_about_uri(""));
}

TEST(RequestScreen, FragmentIsCutAtTheFirstHash) {
  EXPECT_EQ(without_fragment("http://x/a#b#c"), "http://x/a");
  EXPECT_EQ(without_fragment("http://x/a"), "http://x/a");
  EXPECT_EQ(without_fragment("#"), "");
}

}  // namespace
}  // namespace vantorelle::framework::gtk::navigation
