#pragma once
// The page policy of the window "main": it follows the service's page, allows navigations only to
// the built-in pages, "about" pages and the service's root page, and hands links to other origins
// to the service to open outside the program.

#include <optional>
#include <string>

#include "framework/application_handle.h"
#include "framework/plugin.h"
#include "framework/run_event.h"
#include "support/url/url.h"

namespace vantorelle::shell {

enum class NavigationVerdict {
  Allow,
  Refuse,
  RefuseAndHandOff,  // refuse, and post the address to the service's "/api/open-url"
};

// The decision table, for a navigation to `target` while the service's page is `service_page`.
NavigationVerdict decide_navigation(const support::url::Url& target,
                                    const std::optional<support::url::Url>& service_page);

// "if (location.origin !== new URL(P).origin) location.replace(P);" for the page address P.
std::string retarget_script(const std::string& page_address);
// The fetch of "/api/open-url" with the body {"url":T} for the refused address, encoded twice.
std::string open_url_script(const std::string& refused_address);

// The navigation hook of the plug-in "stay-in-app".
bool check_navigation(const framework::Webview& webview, const support::url::Url& target);
// Points the window "main" at the service's page when it shows a page of another origin.
void show_service_page(const framework::ApplicationHandle& app);
// The page-load hook: after every finished load, `show_service_page`.
void on_page_loaded(const framework::Webview& webview, const framework::PageLoad& load);

}  // namespace vantorelle::shell
