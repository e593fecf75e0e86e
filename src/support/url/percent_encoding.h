#pragma once
// The percent-encode sets of the URL Standard and percent-decoding. Input is UTF-8, so encoding a
// code point is encoding each of its bytes; every byte at or above 0x80 is in every set.

#include <string>
#include <string_view>

namespace vantorelle::support::url::detail {

enum class EncodeSet { c0_control, fragment, query, special_query, path, userinfo, component };

bool in_encode_set(unsigned char byte, EncodeSet set);
void append_percent_encoded(std::string& out, char byte, EncodeSet set);
void append_percent_encoded(std::string& out, std::string_view bytes, EncodeSet set);
std::string percent_decode(std::string_view input);

}  // namespace vantorelle::support::url::detail
