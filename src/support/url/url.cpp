/*
 * Wraps a parsed record together with its text and derives its origin. Both parse functions hand
 * the input to parse_url and either pass its error on or build a Url from the record. The href is
 * serialised once, at construction, and equality of URLs compares only that text, while paths and
 * origins are worked out from the record on each call.
 */
#include "support/url/url.h"

#include <utility>

#include "support/url/parser.h"
#include "support/url/scheme.h"
#include "support/url/serializer.h"

namespace vantorelle::support::url {

Origin Origin::opaque() {
  return Origin();
}

Origin Origin::tuple(std::string scheme, std::string host, std::optional<std::uint16_t> port) {
  // A default Origin is opaque, so the flag must be cleared here or the tuple would equal nothing
  // and serialise as "null".
  Origin o;
  o.opaque_ = false;
  o.scheme_ = std::move(scheme);
  o.host_ = std::move(host);
  o.port_ = port;
  return o;
}

std::string Origin::serialize() const {
  if (opaque_)
    return "null";
  std::string out = scheme_ + "://" + host_;
  if (port_)
    out += ":" + std::to_string(*port_);
  return out;
}

bool operator==(const Origin& a, const Origin& b) {
  if (a.opaque_ || b.opaque_)
    return false;
  return a.scheme_ == b.scheme_ && a.host_ == b.host_ && a.port_ == b.port_;
}

// record_ is declared before href_ and so is initialised first; swapping the two members in the
// class would serialise a record not yet built.
Url::Url(detail::UrlRecord record)
    : record_(std::move(record)), href_(detail::serialize_url(record_)) {}

Result<Url> Url::parse(std::string_view input) {
  Result<detail::UrlRecord> record = detail::parse_url(input, nullptr);
  if (!record)
    return record.error();
  return Url(std::move(record.value()));
}

Result<Url> Url::parse(std::string_view input, const Url& base) {
  Result<detail::UrlRecord> record = detail::parse_url(input, &base.record_);
  if (!record)
    return record.error();
  return Url(std::move(record.value()));
}

std::optional<std::string> Url::host() const {
  if (!record_.host)
    return std::nullopt;
  return record_.host->serialized;
}

std::string Url::path() const {
  return detail::serialize_path(record_);
}

bool Url::is_special() const {
  return detail::is_special_scheme(record_.scheme);
}

Origin Url::origin() const {
  const std::string& scheme = record_.scheme;
  if (scheme == "blob") {
    // A blob URL's origin is that of the URL in its path, for web addresses only.
    Result<Url> inner = Url::parse(path());
    // An inner blob URL fails this test, so the recursion ends after one level: the inner origin()
    // call goes straight to the tuple case below.
    if (inner && (inner->scheme() == "http" || inner->scheme() == "https"))
      return inner->origin();
    return Origin::opaque();
  }
  if (scheme == "ftp" || scheme == "http" || scheme == "https" || scheme == "ws" ||
      scheme == "wss") {
    return Origin::tuple(scheme, record_.host ? record_.host->serialized : std::string(),
                         record_.port);
  }
  return Origin::opaque();
}

}  // namespace vantorelle::support::url
