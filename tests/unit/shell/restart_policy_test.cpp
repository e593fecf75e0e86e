/*
 * Feeds the policy run durations and checks the count it keeps: a run of up to 60 s adds one, a
 * longer run sets it back to 1.
 */
#include <gtest/gtest.h>

#include "lib/restart_policy.h"

namespace vantorelle::shell {
namespace {

using namespace std::chrono_literals;

TEST(RestartPolicy, SixtySecondsIsShortAndOneNanosecondMoreIsLong) {
  RestartPolicy policy;
  EXPECT_TRUE(policy.after_run(60s));
  EXPECT_EQ(policy.run_count(), 1u);
  EXPECT_TRUE(policy.after_run(60s));
  EXPECT_EQ(policy.run_count(), 2u);
  EXPECT_TRUE(policy.after_run(60s + 1ns));
  EXPECT_EQ(policy.run_count(), 1u);
}

TEST(RestartPolicy, GivesUpWhenTheCountPassesThree) {
  RestartPolicy policy;
  EXPECT_TRUE(policy.after_run(0ns));
  EXPECT_TRUE(policy.after_run(0ns));
  EXPECT_TRUE(policy.after_run(0ns));
  // The fourth short run brings the count to four.
  EXPECT_FALSE(policy.after_run(0ns));
}

}  // namespace
}  // namespace vantorelle::shell
