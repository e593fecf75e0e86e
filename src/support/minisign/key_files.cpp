/*
 * Reads the text of minisign key and signature files into fixed-size fields. Both parsers split
 * the text into lines, check the line count and comment prefixes, decode the base64 lines to an
 * exact length, and only then copy by offset. No signature is checked here.
 */
#include <algorithm>
#include <cstring>
#include <vector>

#include "support/base64/base64.h"
#include "support/minisign/minisign.h"

namespace vantorelle::support::minisign {
namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";

// Splits at "\n" (dropping a "\r" before it). A final line end is allowed, an empty line after it
// is not a line.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A "\r" is dropped only before a "\n". One at the very end of the text stays in the line, and
    // base64 decoding then refuses it.
    if (end != std::string_view::npos && !line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    // Empty lines are kept, so a blank line changes the count the parsers compare.
    lines.push_back(line);
    if (end == std::string_view::npos)
      break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

bool starts_with(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

// A base64 line that must decode to exactly `size` bytes.
bool decode_exact(std::string_view line, std::size_t size, std::vector<std::uint8_t>& out) {
  // `out` is left untouched unless both the decoding and the length check succeed.
  auto bytes = base64::decode(line);
  if (!bytes || bytes->size() != size)
    return false;
  out = std::move(*bytes);
  return true;
}

template <std::size_t N>
void copy_into(std::array<std::uint8_t, N>& to, const std::vector<std::uint8_t>& from,
               std::size_t offset) {
  // The caller must have made sure that `from` holds at least offset + N bytes; decode_exact does
  // that for the parsers.
  std::copy_n(from.begin() + static_cast<std::ptrdiff_t>(offset), N, to.begin());
}

}  // namespace

Result<PublicKey> PublicKey::parse(std::string_view file_text) {
  const auto lines = split_lines(file_text);
  if (lines.size() != 2 || !starts_with(lines[0], kUntrustedPrefix)) {
    return make_error(kInvalidEncoding);
  }
  std::vector<std::uint8_t> bytes;
  // 42 bytes: the algorithm at 0, the key id at 2, the key at 10.
  if (!decode_exact(lines[1], 2 + 8 + 32, bytes))
    return make_error(kInvalidEncoding);
  if (bytes[0] != 'E' || bytes[1] != 'd')
    return make_error(kUnexpectedAlgorithm);
  PublicKey key;
  copy_into(key.key_id, bytes, 2);
  copy_into(key.key, bytes, 10);
  return key;
}

Result<Signature> Signature::parse(std::string_view file_text) {
  const auto lines = split_lines(file_text);
  if (lines.size() != 4 || !starts_with(lines[0], kUntrustedPrefix) ||
      !starts_with(lines[2], kTrustedPrefix)) {
    return make_error(kInvalidEncoding);
  }
  std::vector<std::uint8_t> bytes;
  if (!decode_exact(lines[1], 2 + 8 + 64, bytes))
    return make_error(kInvalidEncoding);
  Signature sig;
  // The case of the second letter alone tells the hashed form from the legacy one.
  if (bytes[0] == 'E' && bytes[1] == 'D') {
    sig.prehashed = true;
  } else if (bytes[0] == 'E' && bytes[1] == 'd') {
    sig.prehashed = false;
  } else {
    return make_error(kUnsupportedAlgorithm);
  }
  copy_into(sig.key_id, bytes, 2);
  copy_into(sig.signature, bytes, 10);
  // Kept byte for byte, since the global signature is computed over these bytes.
  sig.trusted_comment = std::string(lines[2].substr(kTrustedPrefix.size()));

  std::vector<std::uint8_t> global;
  if (!decode_exact(lines[3], 64, global))
    return make_error(kInvalidEncoding);
  copy_into(sig.global_signature, global, 0);
  return sig;
}

}  // namespace vantorelle::support::minisign
