/*
 * Builds the addresses of built-in pages and picks their media types, using only the path text.
 */
#include "framework/asset_protocol.h"

#include <array>
#include <utility>

namespace vantorelle::framework {

std::string asset_url(std::string_view path) {
  // Leading slashes go first, so "index.html" and "/index.html" give the same address with a
  // single slash after the host.
  while (!path.empty() && path.front() == '/')
    path.remove_prefix(1);
  std::string url;
  url.append(asset_scheme).append("://").append(asset_host).append("/").append(path);
  return url;
}

std::string asset_mime_type(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 10> types{{
      {".html", "text/html"},
      {".htm", "text/html"},
      {".js", "text/javascript"},
      {".mjs", "text/javascript"},
      {".css", "text/css"},
      {".json", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".ico", "image/vnd.microsoft.icon"},
      {".wasm", "application/wasm"},
  }};
  for (const auto& [extension, type] : types) {
    // The length test keeps the subtraction from wrapping on short paths. The match is
    // case-sensitive: "/a.png" is an image, "/A.PNG" falls through to the default type.
    if (path.size() >= extension.size() && path.substr(path.size() - extension.size()) == extension)
      return std::string(type);
  }
  return "application/octet-stream";
}

}  // namespace vantorelle::framework
