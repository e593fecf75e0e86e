#pragma once
// Where the framework serves a program's built-in pages. The host is under ".invalid", which never
// resolves, so an http or https address on it can never show a foreign page.

#include <string>
#include <string_view>

namespace vantorelle::framework {

inline constexpr std::string_view asset_scheme = "app";
inline constexpr std::string_view asset_host = "app.invalid";

// The address of the built-in page `path` ("index.html" → "app://app.invalid/index.html").
std::string asset_url(std::string_view path);

// The media type the asset protocol answers for a page path, by its extension.
std::string asset_mime_type(std::string_view path);

}  // namespace vantorelle::framework
