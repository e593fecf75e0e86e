/*
 * Turns bytes into base64 text and back. Both directions rest on one alphabet: encoding indexes it
 * directly, decoding looks symbols up in a reverse table built from it at compile time. Decoding
 * checks symbols, padding and leftover bits before it produces a byte, so its conversion loop
 * needs no error path.
 */
#include "support/base64/base64.h"

#include <array>

namespace vantorelle::support::base64 {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Symbol values stop at 63, so this mark cannot collide with one.
constexpr std::uint8_t kNotASymbol = 0xff;

constexpr std::array<std::uint8_t, 256> make_values() {
  std::array<std::uint8_t, 256> values{};
  for (auto& v : values)
    v = kNotASymbol;
  for (std::uint8_t i = 0; i < 64; ++i)
    values[static_cast<unsigned char>(kAlphabet[i])] = i;
  return values;
}
constexpr std::array<std::uint8_t, 256> kValues = make_values();

std::string invalid_symbol(unsigned char byte, std::size_t offset) {
  return "Invalid symbol " + std::to_string(byte) + ", offset " + std::to_string(offset) + ".";
}

}  // namespace

std::string encode(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // Three bytes become one 24-bit number, read off as four 6-bit indexes: "Man" gives 19, 22, 5,
    // 46, hence "TWFu".
    const std::uint32_t n =
        (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += kAlphabet[(n >> 6) & 63];
    out += kAlphabet[n & 63];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    // The missing low bytes stay zero, which decode insists on. A lone "M" gives indexes 19 and
    // 16, hence "TQ==".
    std::uint32_t n = std::uint32_t{bytes[i]} << 16;
    if (rest == 2)
      n |= std::uint32_t{bytes[i + 1]} << 8;
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += rest == 2 ? kAlphabet[(n >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::string encode(std::string_view bytes) {
  return encode(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                              bytes.size()));
}

Result<std::vector<std::uint8_t>> decode(std::string_view text) {
  // The symbols run up to the first "="; only "=" may follow them.
  std::size_t symbols = 0;
  while (symbols < text.size() && text[symbols] != '=') {
    const auto byte = static_cast<unsigned char>(text[symbols]);
    if (kValues[byte] == kNotASymbol)
      return make_error(invalid_symbol(byte, symbols));
    ++symbols;
  }
  for (std::size_t i = symbols; i < text.size(); ++i) {
    if (text[i] != '=') {
      // Data after padding: the padding is what is out of place.
      return make_error(invalid_symbol('=', symbols));
    }
  }
  const std::size_t padding = text.size() - symbols;
  const std::size_t tail = symbols % 4;
  // A single leftover symbol holds 6 bits, too few for a byte.
  if (tail == 1)
    return make_error("Invalid input length: " + std::to_string(symbols));
  const std::size_t expected_padding = tail == 0 ? 0 : 4 - tail;
  if (padding != expected_padding)
    return make_error("Invalid padding");

  if (tail != 0) {
    const std::size_t last = symbols - 1;
    const auto byte = static_cast<unsigned char>(text[last]);
    const std::uint8_t value = kValues[byte];
    // Two tail symbols hold 12 bits for one byte, leaving 4 unused; three hold 18 for two bytes,
    // leaving 2. "TR==" fails because R is 17, whose low four bits are not zero.
    const std::uint8_t unused_bits = tail == 2 ? 0x0f : 0x03;
    if ((value & unused_bits) != 0) {
      return make_error("Invalid last symbol " + std::to_string(byte) + " ('" + text[last] +
                        "') at offset " + std::to_string(last) + ", decoded as " +
                        std::to_string(value) + ".");
    }
  }

  std::vector<std::uint8_t> out;
  out.reserve(symbols / 4 * 3 + 2);
  std::uint32_t acc = 0;
  int bits = 0;
  for (std::size_t i = 0; i < symbols; ++i) {
    // Old bits are never cleared: they shift out at the top, and the mask below drops them. At
    // most 12 bits are pending at a time.
    acc = (acc << 6) | kValues[static_cast<unsigned char>(text[i])];
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<std::uint8_t>((acc >> bits) & 0xff));
    }
  }
  return out;
}

}  // namespace vantorelle::support::base64
