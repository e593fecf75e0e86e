/*
 * Checks the fixed 9-byte record that carries a navigation verdict, and the names of the gate
 * kinds. A record holds an 8-byte sequence number followed by one answer byte, and both encodings
 * must survive a round trip.
 */
#include "framework/gtk/navigation/gate_protocol.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace vantorelle::framework::gtk::navigation {
namespace {

TEST(VerdictRecord, RoundTripsSequenceAndAnswer) {
  for (std::uint64_t sequence :
       {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{0x0102030405060708}, UINT64_MAX}) {
    for (bool allow : {true, false}) {
      const Verdict decoded = decode_verdict(encode_verdict({sequence, allow}));
      EXPECT_EQ(decoded.sequence, sequence);
      EXPECT_EQ(decoded.allow, allow);
    }
  }
}

// The sequence has eight different bytes, so any swap in the byte order shows.
TEST(VerdictRecord, IsLittleEndianWithTheAnswerLast) {
  const VerdictRecord record = encode_verdict({0x0102030405060708, true});
  const VerdictRecord expected{0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, 0x01};
  EXPECT_EQ(record, expected);
}

// Only an answer byte of 1 allows; every other value tried, 0 included, reads as a refusal, so a
// damaged answer does not let a navigation through.
TEST(VerdictRecord, AnyAnswerByteButOneRefuses) {
  for (std::uint8_t answer : {0x00, 0x02, 0x7f, 0xff}) {
    VerdictRecord record = encode_verdict({7, true});
    record[8] = answer;
    EXPECT_FALSE(decode_verdict(record).allow) << int{answer};
  }
}

TEST(GateKind, NamesRoundTripAndStrangersAreRejected) {
  for (GateKind kind : {GateKind::FirstRequest, GateKind::Redirect, GateKind::AboutPage})
    EXPECT_EQ(parse_gate_kind(gate_kind_name(kind)), kind);
  EXPECT_EQ(parse_gate_kind(""), std::nullopt);
  EXPECT_EQ(parse_gate_kind("Request"), std::nullopt);
}

}  // namespace
}  // namespace vantorelle::framework::gtk::navigation
