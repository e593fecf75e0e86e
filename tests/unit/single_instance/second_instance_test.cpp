/*
 * Checks that a second start restores, shows and focuses the main window in that order, and does
 * not touch it before it exists. The fake backend logs the window calls, and the test reads the
 * entries added by one call made from inside the running event loop.
 */
#include "lib/second_instance.h"

#include <gtest/gtest.h>

#include "fake_backend.h"
#include "framework/builder.h"
#include "support/core/fault.h"
#include "test_context.h"

namespace vantorelle::shell {
namespace {

using testing::FakeBackend;
using testing::FakeProcessControl;

TEST(SecondInstanceTest, FocusRestoresShowsAndFocusesMainInThatOrder) {
  // The builder takes ownership, so this pointer only serves to read the log and must not be
  // deleted here.
  auto* backend = new FakeBackend;
  framework::Builder builder(std::unique_ptr<framework::Backend>(backend),
                             std::make_shared<FakeProcessControl>());
  auto app = builder.build(testing::test_context());
  ASSERT_TRUE(app.ok()) << app.message();
  auto handle = app->handle();

  // Before the window exists: nothing at all.
  on_second_instance(handle, {"/opt/v/app", "--x"}, "/home/u");
  EXPECT_EQ(std::count(backend->log.begin(), backend->log.end(), "unminimize main"), 0);

  std::size_t before = 0;
  // Starting up writes to the log as well, so the position is taken inside the loop, immediately
  // before the call under test.
  backend->schedule([&] {
    before = backend->log.size();
    on_second_instance(handle, {"/opt/v/app", "--x"}, "/home/u");
    backend->quit();
  });
  try {
    // The simulated end of the process arrives as an exception; catching it lets the checks below
    // run.
    app->run({});
  } catch (const support::SimulatedProcessEnd&) {
  }
  ASSERT_GE(backend->log.size(), before + 3);
  EXPECT_EQ(
      std::vector<std::string>(backend->log.begin() + static_cast<std::ptrdiff_t>(before),
                               backend->log.begin() + static_cast<std::ptrdiff_t>(before) + 3),
      (std::vector<std::string>{"unminimize main", "show main", "focus main"}));
}

}  // namespace
}  // namespace vantorelle::shell
