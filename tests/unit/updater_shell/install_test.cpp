// Installing on request and at exit, up to the plug-in's verification (its launch has tests of its
// own): what is published, stopped, written and restarted, in which order.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fake_backend.h"
#include "framework/builder.h"
#include "framework/updater/plugin.h"
#include "test_context.h"
#include "updater/install.h"
#include "updater/service_stop.h"
#include "updater/updates.h"

namespace vantorelle::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Runs install_now and install_on_exit with a release that cannot be verified and checks what
// happens around the failed installation. The fixture builds an application on a fake backend and
// fake process control, with the updater plug-in and a stop callback that only records. Status
// lines and the service stop go into one events vector, so their order can be compared. A test
// that needs a release puts it in the pending slot first, and the slot must be empty afterwards
// despite the failure.
class Install : public ::testing::Test {
 protected:
  Install() {
    auto owned = std::make_unique<FakeBackend>();
    backend = owned.get();
    builder.emplace(std::move(owned), process);
    builder->plugin(framework::updater::make_updater_plugin());
    builder->emplace<updater::Updates>();
    builder->manage(updater::ServiceStop{
        [this](const framework::ApplicationHandle&) { events.push_back("stop service"); }});
    framework::StartupContext context = test_context();
    context.config.plugins["updater"] = {
        {"endpoints", {"https://updates.example.invalid/latest.json"}},
        // A public key of a throw-away pair: no package verifies against it.
        {"pubkey",
         "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgQjgwNjdCODUyMEExQTI0NApSV1JFb3FFZ2hY"
         "c0d1RkR1M0JRL2VzekJWd09UcWdzRjhndmtaRWNnUUVHalZpK2doSHB3cGFCVAo="},
        {"requireSignedVersion", true}};
    auto app = builder->build(std::move(context));
    // An ASSERT macro returns from its function and so cannot be used in a constructor; this one
    // only records the failure.
    EXPECT_TRUE(app) << app.message();
    handle.emplace(app->handle());
    struct Input final : updater::ServiceInput {
      std::vector<std::string>* events;
      bool write(std::string_view bytes) override {
        // Cuts the last byte, the line feed, and adds a prefix that tells statuses from the "stop
        // service" event.
        events->push_back("status " + std::string(bytes.substr(0, bytes.size() - 1)));
        return true;
      }
    };
    auto input = std::make_unique<Input>();
    input->events = &events;
    *handle->state<updater::Updates>().service_input.lock() = std::move(input);
  }

  // The signature text is no valid signature, so the installation stops at the verification and no
  // installer is launched.
  void make_pending() {
    framework::updater::AvailableUpdate release;
    release.version = "1.0.0";
    release.signature = "not a signature";
    *handle->state<updater::Updates>().pending.lock() =
        updater::PendingUpdate{release, {'M', 'Z', 0, 1}};
  }

  FakeBackend* backend = nullptr;
  std::shared_ptr<FakeProcessControl> process = std::make_shared<FakeProcessControl>();
  std::optional<framework::Builder> builder;
  std::optional<framework::ApplicationHandle> handle;
  std::vector<std::string> events;
};

TEST_F(Install, NothingPendingDoesNothingAtAll) {
  updater::install_now(*handle);
  updater::install_on_exit(*handle);
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(process->spawned.empty());
}

TEST_F(Install, AFailedInstallOnRequestIsReportedAndRestartsTheProgram) {
  make_pending();
  ::testing::internal::CaptureStderr();
  // The simulated end of the process arrives as an exception. Starting from -1, a code of 0 proves
  // that it was thrown.
  int code = -1;
  try {
    updater::install_now(*handle);
  } catch (const support::SimulatedProcessEnd& end) {
    code = end.code;
  }
  std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 0);
  // ElementsAre compares the order too: the status must be written before the service that reads
  // it is stopped.
  EXPECT_THAT(events,
              ElementsAre("status {\"update\":{\"phase\":\"installing\",\"version\":\"1.0.0\"}}",
                          "stop service"));
  EXPECT_THAT(errors, ::testing::StartsWith("vantorelle: could not install the update: "));
  ASSERT_EQ(process->spawned.size(), 1u);  // the restart
  EXPECT_FALSE(*handle->state<updater::Updates>().pending.lock());
}

TEST_F(Install, AFailedInstallAtExitIsReportedWithoutARestartOrStatus) {
  make_pending();
  ::testing::internal::CaptureStderr();
  updater::install_on_exit(*handle);
  std::string errors = ::testing::internal::GetCapturedStderr();
  // Covers both kinds of event: at exit neither a status is written nor the stop callback run.
  EXPECT_TRUE(events.empty());
  EXPECT_THAT(errors, ::testing::StartsWith("vantorelle: could not install the update on exit: "));
  EXPECT_TRUE(process->spawned.empty());
  // The release is taken out of the slot even though it was not installed.
  EXPECT_FALSE(*handle->state<updater::Updates>().pending.lock());
}

}  // namespace
}  // namespace vantorelle::testing
