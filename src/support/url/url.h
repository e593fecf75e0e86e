#pragma once
// A WHATWG URL: parsed by the URL Standard's basic URL parser, as the web view parses every
// address, so that origins compared here agree with the engine's.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "support/core/result.h"
#include "support/url/url_record.h"

namespace vantorelle::support::url {

// An origin: a tuple (scheme, host, port) or an opaque origin. An opaque origin equals no origin,
// not even a copy of itself, so a page without a real origin never counts as the service's.
class Origin {
 public:
  static Origin opaque();
  static Origin tuple(std::string scheme, std::string host, std::optional<std::uint16_t> port);

  bool is_opaque() const { return opaque_; }
  const std::string& scheme() const { return scheme_; }        // tuple origins only
  const std::string& host() const { return host_; }            // the serialised host
  std::optional<std::uint16_t> port() const { return port_; }  // nullopt when default or absent
  std::string serialize() const;  // "null" for opaque, "https://a.b:8080" otherwise

  friend bool operator==(const Origin& a, const Origin& b);
  friend bool operator!=(const Origin& a, const Origin& b) { return !(a == b); }

 private:
  bool opaque_ = true;
  std::string scheme_;
  std::string host_;
  std::optional<std::uint16_t> port_;
};

class Url {
 public:
  // Parses an absolute URL; fails with a message such as "relative URL without a base".
  static Result<Url> parse(std::string_view input);
  // Parses input against base, as a link in a page at base is resolved.
  static Result<Url> parse(std::string_view input, const Url& base);

  const std::string& href() const { return href_; }      // the serialisation
  std::string scheme() const { return record_.scheme; }  // without ':' (lower case)
  std::string username() const { return record_.username; }
  std::string password() const { return record_.password; }
  std::optional<std::string> host() const;  // serialised host (IPv6 in brackets), nullopt if null
  std::optional<std::uint16_t> port() const { return record_.port; }  // default ports are dropped
  std::string path() const;  // the serialised path ("pathname")
  std::optional<std::string> query() const { return record_.query; }        // without '?'
  std::optional<std::string> fragment() const { return record_.fragment; }  // without '#'
  bool is_special() const;
  bool has_opaque_path() const { return record_.has_opaque_path; }
  Origin origin() const;

  const detail::UrlRecord& record() const { return record_; }

  friend bool operator==(const Url& a, const Url& b) { return a.href_ == b.href_; }
  friend bool operator!=(const Url& a, const Url& b) { return !(a == b); }

 private:
  explicit Url(detail::UrlRecord record);

  detail::UrlRecord record_;
  std::string href_;
};

}  // namespace vantorelle::support::url
