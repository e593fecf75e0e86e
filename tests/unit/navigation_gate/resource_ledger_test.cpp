/*
 * Feeds a ledger with events about resource loads and checks whom it names as the owner of a
 * request: the main frame, another frame or nobody known. Loads are entered by number with an
 * address and a main-frame flag; requests arrive with an address alone, so the address is the only
 * link between the two. A first request claims a load, a redirect carries it to a new address, and
 * ended loads drop out. When the loads at one address leave room for doubt, the expected answer is
 * Unknown rather than a guess. Each test starts from its own empty ledger, so the order of calls
 * inside a test is the whole state.
 */
#include "framework/gtk/navigation/resource_ledger.h"

#include <gtest/gtest.h>

namespace vantorelle::framework::gtk::navigation {
namespace {

constexpr const char* kTop = "http://127.0.0.1:8000/";
constexpr const char* kNext = "http://127.0.0.1:8000/next";
constexpr const char* kFrame = "http://127.0.0.1:8000/frame";
constexpr const char* kElsewhere = "http://other.example/";

TEST(ResourceLedger, TheMainResourceIsTheMainFrameOnce) {
  ResourceLedger ledger;
  ledger.started(1, kTop, true);
  EXPECT_EQ(ledger.first_request(kTop), RequestOwner::MainFrame);
  // A second request for the same address has no load of its own.
  EXPECT_EQ(ledger.first_request(kTop), RequestOwner::Unknown);
}

TEST(ResourceLedger, OtherLoadsAreOtherFrames) {
  ResourceLedger ledger;
  ledger.started(1, kTop, true);
  ledger.started(2, kFrame, false);
  EXPECT_EQ(ledger.first_request(kFrame), RequestOwner::OtherFrame);
  EXPECT_EQ(ledger.first_request(kTop), RequestOwner::MainFrame);
}

// The claim on load 1 must come before load 2 starts. With load 1 claimed, load 2 is the only
// candidate left at the address, so the answer is certain; with both unclaimed it would be
// Unknown.
TEST(ResourceLedger, AFrameAtThePagesOwnAddressAfterThePageClaimedIt) {
  ResourceLedger ledger;
  ledger.started(1, kTop, true);
  EXPECT_EQ(ledger.first_request(kTop), RequestOwner::MainFrame);
  ledger.started(2, kTop, false);
  EXPECT_EQ(ledger.first_request(kTop), RequestOwner::OtherFrame);
}

// Two main loads at one address give Unknown as well, although both flags agree. Only loads that
// are all non-main may share an address and still get an owner.
TEST(ResourceLedger, TwoUnclaimedLoadsOfOneAddressAreUnknown) {
  struct Case {
    const char* what;
    bool first_main;
    bool second_main;
  };
  const Case cases[] = {
      {"main and other", true, false},
      {"other and main", false, true},
      {"two mains", true, true},
  };
  for (const Case& c : cases) {
    ResourceLedger ledger;
    ledger.started(1, kTop, c.first_main);
    ledger.started(2, kTop, c.second_main);
    EXPECT_EQ(ledger.first_request(kTop), RequestOwner::Unknown) << c.what;
  }
}

// Each answer uses up one load: two loads serve two requests, and the third finds nothing left to
// claim.
TEST(ResourceLedger, SeveralOtherLoadsOfOneAddressAreOtherFrames) {
  ResourceLedger ledger;
  ledger.started(1, kFrame, false);
  ledger.started(2, kFrame, false);
  EXPECT_EQ(ledger.first_request(kFrame), RequestOwner::OtherFrame);
  EXPECT_EQ(ledger.first_request(kFrame), RequestOwner::OtherFrame);
  EXPECT_EQ(ledger.first_request(kFrame), RequestOwner::Unknown);
}

TEST(ResourceLedger, UnknownAddressesAndEndedLoadsAreUnknown) {
  ResourceLedger ledger;
  EXPECT_EQ(ledger.first_request(kTop), RequestOwner::Unknown);
  ledger.started(1, kTop, true);
  // Ending takes the entry out altogether, which is why the size below is back to 0 and the
  // address has no owner.
  ledger.ended(1);
  EXPECT_EQ(ledger.first_request(kTop), RequestOwner::Unknown);
  EXPECT_EQ(ledger.size(), 0u);
}

TEST(ResourceLedger, FragmentsDoNotMatter) {
  ResourceLedger ledger;
  // Addresses are matched without the part from "#" on, so a load at "/#a" is claimed by a request
  // for "/#b".
  ledger.started(1, "http://127.0.0.1:8000/#a", true);
  EXPECT_EQ(ledger.first_request("http://127.0.0.1:8000/#b"), RequestOwner::MainFrame);
}

TEST(ResourceLedger, RedirectsFollowTheLoad) {
  ResourceLedger ledger;
  ledger.started(1, kTop, true);
  ledger.started(2, kFrame, false);
  ASSERT_EQ(ledger.first_request(kTop), RequestOwner::MainFrame);
  ASSERT_EQ(ledger.first_request(kFrame), RequestOwner::OtherFrame);
  // A redirect looks among loads already claimed, and it moves the load as well as naming its
  // owner. Load 1 goes from kTop to kNext here and on to kElsewhere in the next call, so the last
  // check finds nothing at kTop.
  EXPECT_EQ(ledger.redirect(kTop, kNext), RequestOwner::MainFrame);
  // The load is at its new address before WebKit reports the move.
  EXPECT_EQ(ledger.redirect(kNext, kElsewhere), RequestOwner::MainFrame);
  EXPECT_EQ(ledger.redirect(kFrame, "http://127.0.0.1:8000/frame2"), RequestOwner::OtherFrame);
  EXPECT_EQ(ledger.redirect(kTop, kElsewhere), RequestOwner::Unknown);
}

TEST(ResourceLedger, ARedirectFromAnAddressTwoLoadsShareIsUnknownWhenOneIsMain) {
  ResourceLedger ledger;
  ledger.started(1, kTop, true);
  ledger.started(2, kTop, false);
  // The doubtful redirect must move neither load: once load 1 has ended, load 2 is still found at
  // kTop and answers as OtherFrame.
  EXPECT_EQ(ledger.redirect(kTop, kNext), RequestOwner::Unknown);
  ledger.ended(1);
  EXPECT_EQ(ledger.redirect(kTop, kNext), RequestOwner::OtherFrame);
}

TEST(ResourceLedger, MovesAndRestartsReplaceTheAddress) {
  ResourceLedger ledger;
  ledger.started(1, kTop, true);
  // A move keeps the number and the main-frame flag and changes only the address, so kTop is
  // forgotten and kNext answers for the main frame.
  ledger.moved(1, kNext);
  EXPECT_EQ(ledger.first_request(kTop), RequestOwner::Unknown);
  EXPECT_EQ(ledger.first_request(kNext), RequestOwner::MainFrame);
  // The same resource object seen again starts a new load.
  ledger.started(1, kFrame, false);
  // Number 1 was a claimed main load a moment ago. The restart replaces its flag and its claim
  // too, otherwise this would be MainFrame or Unknown.
  EXPECT_EQ(ledger.first_request(kFrame), RequestOwner::OtherFrame);
  ledger.clear();
  EXPECT_EQ(ledger.size(), 0u);
}

}  // namespace
}  // namespace vantorelle::framework::gtk::navigation
