/*
 * Compares addresses as plain text to decide which requests must wait, and recognises "about:"
 * addresses; nothing is kept between calls.
 */
#include "framework/gtk/navigation/request_screen.h"

#include <cctype>

namespace vantorelle::framework::gtk::navigation {
namespace {

constexpr std::string_view kAboutScheme = "about:";

bool same_document_address(std::string_view a, std::string_view b) {
  // An empty address must not match, or a request without one would pass for the page's own while
  // the page has none either. "page#a" and "page#b" do match.
  return !a.empty() && without_fragment(a) == without_fragment(b);
}

}  // namespace

std::string_view without_fragment(std::string_view uri) {
  const auto hash = uri.find('#');
  return hash == std::string_view::npos ? uri : uri.substr(0, hash);
}

bool is_about_uri(std::string_view uri) {
  if (uri.size() < kAboutScheme.size())
    return false;
  for (std::size_t i = 0; i < kAboutScheme.size(); ++i) {
    // tolower is undefined for a negative char, hence the cast.
    const auto c = static_cast<unsigned char>(uri[i]);
    if (std::tolower(c) != static_cast<unsigned char>(kAboutScheme[i]))
      return false;
  }
  return true;
}

bool may_load_main_document(const RequestFacts& request) {
  if (request.fetch_dest == "document" || request.accept == kDocumentAccept)
    return true;
  const std::string_view address =
      request.redirected_from.empty() ? request.uri : request.redirected_from;
  return same_document_address(address, request.page_uri);
}

}  // namespace vantorelle::framework::gtk::navigation
