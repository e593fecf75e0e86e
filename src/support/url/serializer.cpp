/*
 * Joins the parts of a URL record into one string without encoding or checking them, so each part
 * comes out exactly as the record stores it.
 */
#include "support/url/serializer.h"

namespace vantorelle::support::url::detail {

std::string serialize_path(const UrlRecord& url) {
  if (url.has_opaque_path)
    return url.opaque_path;
  std::string out;
  for (const std::string& segment : url.segments) {
    out.push_back('/');
    out += segment;
  }
  return out;
}

std::string serialize_url(const UrlRecord& url) {
  std::string out = url.scheme + ":";
  if (url.host) {
    out += "//";
    // A password without a user name still needs this part and gives ":pw@" before the host.
    if (!url.username.empty() || !url.password.empty()) {
      out += url.username;
      if (!url.password.empty())
        out += ":" + url.password;
      out.push_back('@');
    }
    out += url.host->serialized;
    if (url.port)
      out += ":" + std::to_string(*url.port);
  } else if (!url.has_opaque_path && url.segments.size() > 1 && url.segments[0].empty()) {
    // Without "/." the path's leading empty segment would read back as an authority.
    out += "/.";
  }
  out += serialize_path(url);
  // Presence decides, not length: a query that is present but empty still writes its '?', so it
  // stays distinct from no query.
  if (url.query)
    out += "?" + *url.query;
  if (url.fragment)
    out += "#" + *url.fragment;
  return out;
}

}  // namespace vantorelle::support::url::detail
