#pragma once
// Punycode (RFC 3492), the encoding of a Unicode label after "xn--".

#include <optional>
#include <string>
#include <string_view>

namespace vantorelle::support::url::detail {

std::optional<std::string> punycode_encode(std::u32string_view input);
// Decodes the part after "xn--"; nullopt for input that is not valid Punycode.
std::optional<std::u32string> punycode_decode(std::string_view input);

}  // namespace vantorelle::support::url::detail
