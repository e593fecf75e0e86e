// The navigation decision table, the two page scripts and their JSON encoding.
#include <gtest/gtest.h>

#include "lib/page_policy.h"

namespace vantorelle::shell {
namespace {

using support::url::Url;

Url url(const std::string& text) {
  auto parsed = Url::parse(text);
  EXPECT_TRUE(parsed) << text;
  return *parsed;
}

struct Row {
  const char* target;
  const char* service;  // nullptr: no page address known
  NavigationVerdict verdict;
};

const char* name(NavigationVerdict v) {
  switch (v) {
    case NavigationVerdict::Allow:
      return "allow";
    case NavigationVerdict::Refuse:
      return "refuse";
    case NavigationVerdict::RefuseAndHandOff:
      return "refuse and hand off";
  }
  return "?";
}

TEST(DecideNavigation, FollowsTheDecisionTable) {
  constexpr auto allow = NavigationVerdict::Allow;
  constexpr auto refuse = NavigationVerdict::Refuse;
  constexpr auto hand_off = NavigationVerdict::RefuseAndHandOff;
  const char* service = "http://127.0.0.1:4711/";
  const Row rows[] = {
      // Built-in pages and about: pages, whatever is known.
      {"app://app.invalid/index.html", nullptr, allow},
      {"app://app.invalid/index.html", service, allow},
      {"about:blank", nullptr, allow},
      {"about:srcdoc", service, allow},
      {"http://app.invalid/x", nullptr, allow},
      {"https://app.invalid:8443/x", service, allow},
      // No page address yet: every other web address is refused, silently.
      {"http://127.0.0.1:4711/", nullptr, refuse},
      {"https://example.org/", nullptr, refuse},
      // The service's root page, with any query or fragment, and the default port written out.
      {"http://127.0.0.1:4711/", service, allow},
      {"http://127.0.0.1:4711/?q=1#top", service, allow},
      {"http://localhost/", "http://localhost:80/", allow},
      // Another path of the service's origin: refused without a hand-off.
      {"http://127.0.0.1:4711/notes", service, refuse},
      {"http://127.0.0.1:4711/index.html", service, refuse},
      // Another origin: another host, port, or the other of http and https.
      {"https://example.org/page", service, hand_off},
      {"http://127.0.0.1:4712/", service, hand_off},
      {"https://127.0.0.1:4711/", service, hand_off},
      {"http://localhost:4711/", service, hand_off},
      // Other schemes: refused, never handed off.
      {"mailto:someone@example.org", service, refuse},
      {"file:///etc/passwd", service, refuse},
      {"data:text/html,hi", service, refuse},
      {"javascript:alert(1)", service, refuse},
      {"ftp://example.org/", service, refuse},
  };
  for (const Row& row : rows) {
    std::optional<Url> page;
    if (row.service != nullptr)
      page = url(row.service);
    EXPECT_EQ(name(decide_navigation(url(row.target), page)), name(row.verdict))
        << row.target << " with " << (row.service ? row.service : "no page address");
  }
}

TEST(PageScripts, TheRetargetScriptComparesOriginsAndReplacesTheLocation) {
  EXPECT_EQ(retarget_script("http://127.0.0.1:4711/"),
            "if (location.origin !== new URL(\"http://127.0.0.1:4711/\").origin) "
            "location.replace(\"http://127.0.0.1:4711/\");");
}

TEST(PageScripts, TheOpenUrlScriptCarriesTheBodyEncodedTwice) {
  EXPECT_EQ(
      open_url_script("https://example.org/a?b=\"c\"\\d"),
      "fetch('/api/open-url', { method: 'POST', headers: { 'content-type': "
      "'application/json' }, body: \"{\\\"url\\\":\\\"https://example.org/a?b=\\\\\\\"c\\\\\\\""
      "\\\\\\\\d\\\"}\" }).catch(() => {});");
}

}  // namespace
}  // namespace vantorelle::shell
