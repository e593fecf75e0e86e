/*
 * Judges the navigations of web views and steers the main window by running scripts in it. Both
 * hooks work on a copy of the service's address, so its lock is not held while they decide or
 * build a script. A finished load triggers the retarget script, which moves the page only if its
 * origin differs, so arriving at the service's page does not start another move.
 */
#include "lib/page_policy.h"

#include "framework/asset_protocol.h"
#include "lib/page_url.h"
#include "support/json/compact.h"

namespace vantorelle::shell {
namespace {

constexpr const char* main_window = "main";

bool is_web_scheme(const std::string& scheme) {
  return scheme == "http" || scheme == "https";
}

}  // namespace

std::optional<support::url::Url> page_url_snapshot(PageUrl& page) {
  return *page.url.lock();
}

NavigationVerdict decide_navigation(const support::url::Url& target,
                                    const std::optional<support::url::Url>& service_page) {
  const std::string scheme = target.scheme();
  if (scheme == framework::asset_scheme || scheme == "about")
    return NavigationVerdict::Allow;
  // Built-in pages may also come as http or https addresses on the asset host, which the scheme
  // test above misses.
  if (is_web_scheme(scheme) && target.host() == std::string(framework::asset_host)) {
    return NavigationVerdict::Allow;
  }
  if (service_page) {
    const bool same_origin = target.origin() == service_page->origin();
    if (same_origin && target.path() == "/")
      return NavigationVerdict::Allow;
    // Another path on the service's own origin, such as "/settings", is refused without a
    // hand-off, and so is a non-web scheme such as "mailto".
    if (is_web_scheme(scheme) && !same_origin)
      return NavigationVerdict::RefuseAndHandOff;
  }
  // With no service page known, web links end here too and are not handed off.
  return NavigationVerdict::Refuse;
}

std::string retarget_script(const std::string& page_address) {
  // Quoting and escaping keep the address inside its string literal, whatever characters it holds.
  const std::string literal = support::json::json_string_literal(page_address);
  return "if (location.origin !== new URL(" + literal + ").origin) location.replace(" + literal +
         ");";
}

std::string open_url_script(const std::string& refused_address) {
  // The first encoding makes the address a JSON string, the second makes the whole body a script
  // string. For a"b the body is {"url":"a\"b"}, whose quotes and backslash are then escaped again.
  const std::string body = "{\"url\":" + support::json::json_string_literal(refused_address) + "}";
  // The relative path resolves against the page shown in the window, and a failed request is
  // swallowed.
  return "fetch('/api/open-url', { method: 'POST', headers: { 'content-type': 'application/json' "
         "}, body: " +
         support::json::json_string_literal(body) + " }).catch(() => {});";
}

bool check_navigation(const framework::Webview& webview, const support::url::Url& target) {
  std::optional<support::url::Url> service_page = page_url_snapshot(webview.app.state<PageUrl>());
  switch (decide_navigation(target, service_page)) {
    case NavigationVerdict::Allow:
      return true;
    case NavigationVerdict::RefuseAndHandOff:
      // Without a main window the hand-off is skipped, but the navigation is still refused.
      if (auto window = webview.app.get_window(main_window)) {
        window->eval(open_url_script(target.href()));
      }
      return false;
    case NavigationVerdict::Refuse:
      return false;
  }
  // Refuses for a value outside the enumeration.
  return false;
}

void show_service_page(const framework::ApplicationHandle& app) {
  std::optional<support::url::Url> service_page = page_url_snapshot(app.state<PageUrl>());
  if (!service_page)
    return;
  const std::string address = service_page->href();
  auto window = app.get_window(main_window);
  if (!window)
    return;
  window->eval(retarget_script(address));
}

void on_page_loaded(const framework::Webview& webview, const framework::PageLoad& load) {
  if (load.event == framework::PageLoadEvent::Finished)
    show_service_page(webview.app);
}

}  // namespace vantorelle::shell
