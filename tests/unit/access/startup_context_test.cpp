// The startup context carries the access authority made from the built-in tables.
#include <gtest/gtest.h>

#include "config/startup/startup_context.h"
#include "test_context.h"

namespace vantorelle::config {
namespace {

TEST(StartupContextAccessTest, TheContextHoldsTheAuthorityWithTheBuiltInTables) {
  std::optional<framework::StartupContext> place;
  build_startup_context(place, std::make_unique<testing::MapAssets>());
  ASSERT_TRUE(place);
  ASSERT_TRUE(place->access);
  // The counts are exact on purpose: a grant or manifest added to or dropped from the built-in
  // tables fails here until the number is changed too.
  EXPECT_EQ(place->access->grants().allowed.size(), 97u);
  EXPECT_EQ(place->access->manifests().size(), 11u);
  EXPECT_TRUE(place->access->allowed_grants("plugin:app|version", "main", "main",
                                            framework::CallOrigin::local()));
  // Only the origin differs from the call above, so the refusal comes from the remote origin
  // alone.
  EXPECT_FALSE(place->access->allowed_grants("plugin:app|version", "main", "main",
                                             framework::CallOrigin::from_remote("http://x/")));
}

}  // namespace
}  // namespace vantorelle::config
