#pragma once
// The web process's half of the navigation gate, one per web page: holds back every request that
// may be the main frame's document load, and every start of an "about:" page in the main frame,
// until the view gives its verdict over the page's pipe.

#include <webkit2/webkit-web-extension.h>

namespace vantorelle::framework::gtk::navigation {

// Opens the page's verdict channel, announces it to the view and starts holding back requests.
// Without a channel the page holds back nothing; the view then refuses all its navigations.
void guard_page(WebKitWebPage* page, WebKitScriptWorld* world);

}  // namespace vantorelle::framework::gtk::navigation
