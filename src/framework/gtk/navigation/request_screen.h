#pragma once
// Which requests of a web page must wait for the UI's verdict. The web process cannot tell which
// frame a request belongs to, so it holds back every request that may be the main frame's own
// document load, and the UI, which knows the main frame's resource, decides. Holding back more
// than needed costs one round trip; holding back too little would let a top-level load escape, so
// three independent marks each suffice.

#include <string_view>

namespace vantorelle::framework::gtk::navigation {

// The Accept value WebKit gives every frame's document request (main frame and sub-frames alike).
inline constexpr std::string_view kDocumentAccept =
    "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";

// What the web process knows about a request when it is about to be sent.
struct RequestFacts {
  std::string_view uri;
  std::string_view redirected_from;  // empty for the first request of a load
  std::string_view page_uri;         // the web page's address: the main frame's provisional one
  std::string_view accept;           // the Accept header, empty when absent
  std::string_view fetch_dest;       // the Sec-Fetch-Dest header, empty when absent
};

// True when the request may load the main frame's document: its address (or, after a redirect, the
// address it was redirected from) is the page's address, which WebKit sets to the main frame's
// provisional address just before the main document's first request; or WebKit marked it as a
// document request.
bool may_load_main_document(const RequestFacts& request);

// `uri` without its fragment.
std::string_view without_fragment(std::string_view uri);

// True for "about:" addresses (any letter case), which load without a request.
bool is_about_uri(std::string_view uri);

}  // namespace vantorelle::framework::gtk::navigation
