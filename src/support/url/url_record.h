#pragma once
// The URL record the parser fills in and the serialiser reads.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vantorelle::support::url::detail {

struct Host {
  enum class Kind { domain, ipv4, ipv6, opaque, empty };
  Kind kind = Kind::empty;
  std::string serialized;  // IPv6 in brackets; "" for the empty host
};

struct UrlRecord {
  std::string scheme;
  std::string username;
  std::string password;
  std::optional<Host> host;
  std::optional<std::uint16_t> port;
  bool has_opaque_path = false;
  std::string opaque_path;            // when has_opaque_path
  std::vector<std::string> segments;  // otherwise
  std::optional<std::string> query;
  std::optional<std::string> fragment;
};

}  // namespace vantorelle::support::url::detail
