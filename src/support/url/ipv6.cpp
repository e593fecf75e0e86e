/*
 * Converts between the text of an IPv6 address and its eight 16-bit pieces. The parser fills
 * pieces from the left, remembers where "::" stood, hands a dotted tail to a helper that shares
 * its read position and piece index, and at the end shifts the pieces after the "::" to the right.
 * The serializer picks the zero run to compress first and then writes the pieces in order.
 */
#include "support/url/ipv6.h"

#include <cstddef>
#include <utility>

#include "support/url/ascii.h"

namespace vantorelle::support::url::detail {
namespace {

// Reads a dotted IPv4 part into pieces 6 and 7.
bool parse_embedded_ipv4(std::string_view input, std::size_t& pointer, Ipv6Address& address,
                         std::size_t& piece_index) {
  int numbers_seen = 0;
  while (pointer < input.size()) {
    int ipv4_piece = -1;
    if (numbers_seen > 0) {
      if (input[pointer] != '.' || numbers_seen >= 4)
        return false;
      ++pointer;
    }
    if (pointer >= input.size() || !is_ascii_digit(input[pointer]))
      return false;
    while (pointer < input.size() && is_ascii_digit(input[pointer])) {
      const int number = input[pointer] - '0';
      if (ipv4_piece == -1) {
        ipv4_piece = number;
      } else if (ipv4_piece == 0) {
        // A second digit after a leading zero is refused, so "0" is accepted and "01" is not.
        return false;
      } else {
        ipv4_piece = ipv4_piece * 10 + number;
      }
      if (ipv4_piece > 255)
        return false;
      ++pointer;
    }
    // Two numbers share a piece: 192 then 168 gives 192 * 0x100 + 168 = 0xC0A8. The index moves on
    // after the second and the fourth number.
    address[piece_index] = static_cast<std::uint16_t>(address[piece_index] * 0x100 + ipv4_piece);
    ++numbers_seen;
    if (numbers_seen == 2 || numbers_seen == 4)
      ++piece_index;
  }
  return numbers_seen == 4;
}

}  // namespace

std::optional<Ipv6Address> parse_ipv6(std::string_view input) {
  Ipv6Address address{};
  std::size_t piece_index = 0;
  std::optional<std::size_t> compress;
  std::size_t pointer = 0;
  auto at = [&input](std::size_t i) { return i < input.size() ? input[i] : '\0'; };
  const auto end = input.size();

  // A leading colon is valid only as part of "::". Both are skipped, and piece 0 stays zero as
  // part of the compressed run.
  if (at(0) == ':') {
    if (at(1) != ':')
      return std::nullopt;
    pointer = 2;
    ++piece_index;
    compress = piece_index;
  }
  while (pointer < end) {
    if (piece_index == 8)
      return std::nullopt;
    if (input[pointer] == ':') {
      // The colon after a piece is consumed together with that piece, so a colon met here
      // completes a "::", which may occur once.
      if (compress)
        return std::nullopt;
      ++pointer;
      ++piece_index;
      compress = piece_index;
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    while (length < 4 && pointer < end && is_ascii_hex_digit(input[pointer])) {
      value = value * 0x10 + static_cast<unsigned>(hex_value(input[pointer]));
      ++pointer;
      ++length;
    }
    if (pointer < end && input[pointer] == '.') {
      if (length == 0)
        return std::nullopt;
      // The digits just read as hex were the first decimal number, so step back and let the helper
      // read them again. It needs two pieces, hence the limit of 6.
      pointer -= length;
      if (piece_index > 6)
        return std::nullopt;
      if (!parse_embedded_ipv4(input, pointer, address, piece_index))
        return std::nullopt;
      break;
    }
    if (pointer < end && input[pointer] == ':') {
      ++pointer;
      // "1:" ends here with an error, while "1::" still has its second colon to read.
      if (pointer >= end)
        return std::nullopt;
    } else if (pointer < end) {
      return std::nullopt;
    }
    address[piece_index] = static_cast<std::uint16_t>(value);
    ++piece_index;
  }
  if (compress) {
    // The pieces from the compress index on move to the end, last one first. "1::2" has stored 2
    // in piece 2 with compress = 2 and piece_index = 3, so one swap takes it to piece 7 and leaves
    // zeros between.
    std::size_t swaps = piece_index - *compress;
    piece_index = 7;
    while (piece_index != 0 && swaps > 0) {
      std::swap(address[piece_index], address[*compress + swaps - 1]);
      --piece_index;
      --swaps;
    }
  } else if (piece_index != 8) {
    return std::nullopt;
  }
  return address;
}

std::string serialize_ipv6(const Ipv6Address& address) {
  // The first longest run of at least two zero pieces is compressed.
  std::size_t best_start = 8;
  // Starting at 1 keeps a single zero piece from being compressed, and the strict comparison below
  // keeps the first of equally long runs. A best_start of 8 means there is no such run.
  std::size_t best_length = 1;
  for (std::size_t i = 0; i < 8;) {
    if (address[i] != 0) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < 8 && address[j] == 0)
      ++j;
    if (j - i > best_length) {
      best_start = i;
      best_length = j - i;
    }
    i = j;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "[";
  bool ignore0 = false;
  for (std::size_t i = 0; i < 8; ++i) {
    if (ignore0 && address[i] == 0)
      continue;
    ignore0 = false;
    if (i == best_start) {
      // A piece before the run has already written its own colon, so one more makes "::". At index
      // 0 both are needed.
      out += (i == 0) ? "::" : ":";
      ignore0 = true;
      continue;
    }
    std::string piece;
    unsigned v = address[i];
    // The body runs once even for zero, so an uncompressed zero piece is written as "0".
    do {
      piece.insert(piece.begin(), kHex[v & 0xF]);
      v >>= 4;
    } while (v != 0);
    out += piece;
    if (i != 7)
      out.push_back(':');
  }
  out.push_back(']');
  return out;
}

}  // namespace vantorelle::support::url::detail
