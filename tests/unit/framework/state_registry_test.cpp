/*
 * Checks two pieces of shared state: a registry that holds one value per type, and a lock that
 * becomes poisoned when a fault passes through its holder. Misuse of either is reported as a
 * ThreadFault, which the tests catch.
 */
#include <gtest/gtest.h>

#include <thread>

#include "framework/state_registry.h"
#include "support/core/guarded.h"

namespace vantorelle::testing {
namespace {

struct Counter {
  int value = 0;
};
struct Missing {};

TEST(StateRegistry, HoldsOneValuePerTypeForEveryThread) {
  framework::StateRegistry registry;
  registry.manage(Counter{41});
  // The join orders the increment before the read below, as Counter has no lock of its own.
  std::thread([&] { ++registry.get<Counter>().value; }).join();
  EXPECT_EQ(registry.get<Counter>().value, 42);
}

TEST(StateRegistry, RegisteringATypeTwiceIsFatal) {
  framework::StateRegistry registry;
  registry.manage(Counter{});
  try {
    registry.manage(Counter{});
    FAIL() << "no fault";
  } catch (const support::ThreadFault& fault) {
    EXPECT_EQ(fault.message(),
              "state for type 'vantorelle::testing::(anonymous namespace)::Counter' is already "
              "being managed");
  }
  // The refused second registration leaves the registry usable.
  EXPECT_EQ(registry.get<Counter>().value, 0);
}

TEST(StateRegistry, LookingUpATypeNeverRegisteredIsFatalForTheCaller) {
  framework::StateRegistry registry;
  EXPECT_FALSE(registry.has<Missing>());
  EXPECT_THROW(registry.get<Missing>(), support::ThreadFault);
}

TEST(Guarded, AFaultWhileHoldingTheLockPoisonsIt) {
  support::Guarded<int> guarded(1);
  // The lock object is destroyed while the fault unwinds the inner block, and that is what poisons
  // it. The catch keeps the exception from leaving the thread, which would terminate the program.
  std::thread([&] {
    try {
      auto lock = guarded.lock();
      *lock = 2;
      support::fatal("failed halfway");
    } catch (const support::ThreadFault&) {
    }
  }).join();
  EXPECT_TRUE(guarded.poisoned());
  EXPECT_THROW(guarded.lock(), support::ThreadFault);
}

TEST(Guarded, AnOrdinaryUnlockDoesNotPoison) {
  support::Guarded<int> guarded(1);
  { *guarded.lock() = 5; }
  EXPECT_FALSE(guarded.poisoned());
  EXPECT_EQ(*guarded.lock(), 5);
}

}  // namespace
}  // namespace vantorelle::testing
