// One update cycle against a scripted plug-in: the statuses it publishes, the pending release, the
// mandatory rule and the progress arithmetic; and the checker loop's schedule.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fake_backend.h"
#include "framework/builder.h"
#include "test_context.h"
#include "updater/check_and_download.h"
#include "updater/checker.h"
#include "updater/release_status.h"
#include "updater/updates.h"

namespace vantorelle::testing {
namespace {

using namespace std::chrono_literals;
using framework::updater::AvailableUpdate;
using ::testing::ElementsAre;

// Records every status line written to the service.
class RecordingInput final : public updater::ServiceInput {
 public:
  explicit RecordingInput(std::vector<std::string>& lines) : lines_(lines) {}
  bool write(std::string_view bytes) override {
    lines_.emplace_back(bytes.substr(0, bytes.size() - 1));  // without the line feed
    return true;
  }

 private:
  std::vector<std::string>& lines_;
};

// Plays a prepared script in place of the plug-in. Left at its defaults it offers no release,
// which is a successful check and not an error.
struct ScriptedExchange final : updater::ReleaseExchange {
  std::optional<AvailableUpdate> offer;
  std::string check_error;
  std::vector<std::size_t> chunks;
  std::optional<std::uint64_t> content_length;
  std::string download_error;
  // A pointer, because cycle() copies the script: the copies all count into the same variable of
  // the test.
  int* downloads = nullptr;

  support::Result<std::optional<AvailableUpdate>> check() override {
    // The error wins over an offer that is set as well.
    if (!check_error.empty())
      return support::Error{check_error};
    return offer;
  }
  support::Result<std::vector<std::uint8_t>> download(
      const AvailableUpdate&, const framework::updater::DownloadProgress& progress) override {
    // Counted before the first chunk, so a download that fails later counts too.
    if (downloads)
      ++*downloads;
    std::vector<std::uint8_t> package;
    for (std::size_t chunk : chunks) {
      // Reports the size of this chunk, not the running total; adding up is left to the receiver.
      progress(chunk, content_length);
      package.insert(package.end(), chunk, 0x4D);
    }
    // Fails only after the chunks have been reported, like a connection that breaks late, and the
    // collected bytes are dropped.
    if (!download_error.empty())
      return support::Error{download_error};
    return package;
  }
};

// The running version is fixed at 0.2.51, so a manifest with the minimum_version "1.0.0" makes the
// release mandatory, while the default empty object does not.
AvailableUpdate release(std::string version, nlohmann::json manifest = nlohmann::json::object()) {
  AvailableUpdate update;
  update.running_version = "0.2.51";
  update.version = std::move(version);
  update.manifest_json = std::move(manifest);
  return update;
}

class UpdateCycle : public ::testing::Test {
 protected:
  UpdateCycle() {
    auto owned = std::make_unique<FakeBackend>();
    builder.emplace(std::move(owned), std::make_shared<FakeProcessControl>());
    builder->emplace<updater::Updates>();
    auto app = builder->build(test_context());
    EXPECT_TRUE(app);
    handle.emplace(app->handle());
    *handle->state<updater::Updates>().service_input.lock() =
        std::make_unique<RecordingInput>(lines);
  }

  // The factory makes a new copy of the script on each call, because the caller takes ownership of
  // the exchange it gets.
  support::Result<void> cycle(ScriptedExchange exchange) {
    auto shared = std::make_shared<ScriptedExchange>(std::move(exchange));
    return updater::check_and_download(
        *handle, [shared]() -> support::Result<std::unique_ptr<updater::ReleaseExchange>> {
          return std::unique_ptr<updater::ReleaseExchange>(
              std::make_unique<ScriptedExchange>(*shared));
        });
  }

  // Copies the version out while the lock is held, so the result does not depend on the slot
  // afterwards.
  std::optional<std::string> pending_version() {
    auto pending = handle->state<updater::Updates>().pending.lock();
    if (!*pending)
      return std::nullopt;
    return (*pending)->release.version;
  }

  // Statuses are compared as exact text, so the inner object must have its keys in the published,
  // alphabetical order: mandatory, percent, phase, version.
  static std::string status(const std::string& inner) { return "{\"update\":" + inner + "}"; }

  // Declared before the builder and the handle and so destroyed after them, because the
  // RecordingInput in the application's state holds a reference to it.
  std::vector<std::string> lines;
  std::optional<framework::Builder> builder;
  std::optional<framework::ApplicationHandle> handle;
};

TEST_F(UpdateCycle, NothingNewerPublishesIdleAndDropsAnOlderDownload) {
  ScriptedExchange newer;
  newer.offer = release("1.0.0");
  newer.chunks = {4};
  ASSERT_TRUE(cycle(newer));
  ASSERT_EQ(pending_version(), "1.0.0");
  // Leaves only the statuses of the second cycle to compare.
  lines.clear();

  ASSERT_TRUE(cycle(ScriptedExchange{}));
  EXPECT_THAT(lines, ElementsAre(status("{\"phase\":\"checking\"}"),
                                 status("{\"checked\":true,\"phase\":\"idle\"}")));
  EXPECT_EQ(pending_version(), std::nullopt);
}

TEST_F(UpdateCycle, ADownloadInTenByteChunksReportsEveryTwoPoints) {
  ScriptedExchange exchange;
  exchange.offer = release("1.0.0");
  exchange.chunks.assign(100, 10);
  exchange.content_length = 1000;
  ASSERT_TRUE(cycle(exchange));
  // Each chunk is 1 percent (10 of 1000) and a report needs 2 points, so 100 chunks give 50
  // reports. The others are "checking", the start at 0 percent and "ready".
  ASSERT_EQ(lines.size(), 1u + 1u + 50u + 1u);
  EXPECT_EQ(lines[1], status("{\"mandatory\":false,\"percent\":0,\"phase\":\"downloading\","
                             "\"version\":\"1.0.0\"}"));
  // Runs from 2 percent at i = 0 to 100 at i = 49, so 100 is still reported as downloading before
  // the ready status follows.
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(lines[2 + i], status("{\"mandatory\":false,\"percent\":" + std::to_string(2 * i + 2) +
                                   ",\"phase\":\"downloading\",\"version\":\"1.0.0\"}"));
  }
  EXPECT_EQ(lines.back(), status("{\"mandatory\":false,\"percent\":100,\"phase\":\"ready\","
                                 "\"version\":\"1.0.0\"}"));
  EXPECT_EQ(pending_version(), "1.0.0");
}

TEST_F(UpdateCycle, ProgressStepsFollowTheChunkSizeAndAnUnknownLengthGivesNone) {
  updater::DownloadProgress fifteen;
  std::vector<std::uint64_t> reported;
  // Each chunk is 1.5 percent, rounded down in total: 15 bytes give 1 and no report, 30 give 3, 45
  // give 4 and no report, 60 give 6. After 66 chunks 990 bytes give 99; the last chunk passes the
  // length, and the cap of 100 is only one point more, so it must bring no report.
  for (int i = 0; i < 67; ++i) {
    if (auto p = fifteen.add(15, 1000))
      reported.push_back(*p);
  }
  ASSERT_GE(reported.size(), 3u);
  EXPECT_THAT(std::vector<std::uint64_t>(reported.begin(), reported.begin() + 3),
              ElementsAre(3, 6, 9));
  for (std::size_t i = 1; i < reported.size(); ++i)
    EXPECT_GE(reported[i], reported[i - 1] + 2);

  updater::DownloadProgress unknown;
  EXPECT_FALSE(unknown.add(500, std::nullopt));
  // An announced length of zero counts as unknown, since no percentage of it can be computed.
  EXPECT_FALSE(unknown.add(500, 0));
  updater::DownloadProgress short_length;  // more data than announced stays at 100
  // 50 of 10 bytes would be 500 percent and is capped. The second call cannot rise above 100, so
  // it reports nothing.
  EXPECT_EQ(short_length.add(50, 10), 100u);
  EXPECT_FALSE(short_length.add(50, 10));
}

TEST_F(UpdateCycle, TheVersionAlreadyPendingIsReadyAtOnceWithoutADownload) {
  int downloads = 0;
  ScriptedExchange first;
  first.offer = release("1.0.0");
  first.chunks = {8};
  first.downloads = &downloads;
  ASSERT_TRUE(cycle(first));
  lines.clear();
  // The copy keeps the pointer to downloads, so a second download would raise the count to 2.
  ScriptedExchange again = first;
  // Same version but a new manifest: mandatory must become true, which shows that the rule is
  // applied to the fresh offer and not to the one stored with the pending release.
  again.offer = release("1.0.0", {{"minimum_version", "1.0.0"}});
  ASSERT_TRUE(cycle(again));
  EXPECT_EQ(downloads, 1);
  EXPECT_THAT(lines, ElementsAre(status("{\"phase\":\"checking\"}"),
                                 status("{\"mandatory\":true,\"percent\":100,\"phase\":\"ready\","
                                        "\"version\":\"1.0.0\"}")));
}

TEST_F(UpdateCycle, AFailedDownloadLeavesThePendingReleaseInPlace) {
  ScriptedExchange first;
  first.offer = release("1.0.0");
  first.chunks = {8};
  ASSERT_TRUE(cycle(first));
  ScriptedExchange failing;
  // A version other than the pending one, so a download is really tried. The older package may be
  // replaced only once the new one is complete.
  failing.offer = release("1.1.0");
  failing.chunks = {8};
  failing.download_error = "request or response body error for url (https://x/)";
  auto result = cycle(failing);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.message(), "request or response body error for url (https://x/)");
  EXPECT_EQ(pending_version(), "1.0.0");
}

TEST(MandatoryRule, TheRunningVersionBelowTheMinimumMakesAReleaseMandatory) {
  struct Case {
    const char* running;
    nlohmann::json manifest;
    bool mandatory;
  };
  // Equal versions are not below the minimum. A minimum that is absent, no string or not three
  // plain numbers never makes a release mandatory, and neither does a running version with a
  // suffix, even against 9.9.9. " +0.3.007 " reads as 0.3.7, which is above 0.2.51.
  const Case cases[] = {
      {"0.2.51", {{"minimum_version", "1.0.0"}}, true},
      {"0.2.51", {{"minimum_version", "0.2.51"}}, false},
      {"0.2.51", {{"minimum_version", "0.2"}}, false},
      {"0.2.51", {{"minimum_version", "0.3.0-rc1"}}, false},
      {"0.2.51", {{"minimum_version", 3}}, false},
      {"0.2.51", nlohmann::json::object(), false},
      {"0.2.51", nlohmann::json::array({1}), false},
      {"0.2.51-beta", {{"minimum_version", "9.9.9"}}, false},
      {"0.2.51", {{"minimum_version", " +0.3.007 "}}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(updater::is_below_minimum(c.running, c.manifest), c.mandatory)
        << c.running << " " << c.manifest.dump();
  }
}

TEST(VersionTriple, ReadsThreeDecimalNumbersAndNothingElse) {
  using Triple = std::array<std::uint64_t, 3>;
  struct Case {
    const char* text;
    std::optional<Triple> triple;
  };
  // 18446744073709551615 is the largest 64-bit value and is accepted; one more must be refused,
  // not wrapped round to 0. One plus sign before digits is allowed, a plus alone is not. The split
  // literal keeps the hex escape from running on into the digit 1.
  const Case cases[] = {
      {" 1.2.3 ", Triple{1, 2, 3}},
      {"+1.02.3", Triple{1, 2, 3}},
      {"18446744073709551615.0.0", Triple{18446744073709551615u, 0, 0}},
      {"\xE3\x80\x80"
       "1.2.3",
       Triple{1, 2, 3}},
      {"1.2", std::nullopt},
      {"1.2.3.", std::nullopt},
      {"1.2.3.4", std::nullopt},
      {"1.2.3-beta", std::nullopt},
      {"v1.2.3", std::nullopt},
      {"1..3", std::nullopt},
      {"1.+.3", std::nullopt},
      {"1.-2.3", std::nullopt},
      {"18446744073709551616.0.0", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(updater::parse_version_triple(c.text), c.triple) << c.text;
}

TEST_F(UpdateCycle, TheCheckerWaitsFourHoursAfterASuccessAndAQuarterHourAfterAFailure) {
  std::vector<std::chrono::seconds> pauses;
  std::vector<std::string> errors;
  std::vector<bool> outcomes = {true, false};
  std::size_t turn = 0;
  // A fixed clock makes deadline minus now exactly the pause that was chosen, and nothing really
  // sleeps.
  const auto now = std::chrono::steady_clock::time_point(1000s);
  updater::CheckerSteps steps{
      [&]() -> support::Result<void> {
        // One outcome is used up per turn, so checker_turn may run only as often as outcomes has
        // entries.
        if (outcomes[turn++])
          return {};
        // The quotation marks show the two treatments of a message: unchanged in the error line,
        // escaped in the JSON status.
        return support::Error{"boom \"quoted\""};
      },
      [&] { return now; },
      [&](std::chrono::steady_clock::time_point deadline) {
        pauses.push_back(std::chrono::duration_cast<std::chrono::seconds>(deadline - now));
      },
      [&](std::string_view line) { errors.emplace_back(line); }};
  updater::checker_turn(*handle, steps);
  updater::checker_turn(*handle, steps);
  EXPECT_THAT(pauses, ElementsAre(14400s, 900s));
  EXPECT_THAT(errors, ElementsAre("vantorelle: update check failed: boom \"quoted\""));
  // Only the failed turn adds a line; after a success the loop itself publishes nothing.
  EXPECT_THAT(lines,
              ElementsAre(status("{\"error\":\"boom \\\"quoted\\\"\",\"phase\":\"error\"}")));
}

TEST(CheckChannel, EveryQueuedRequestEndsOneWaitAndIsNotMerged) {
  updater::CheckChannel channel;
  channel.send();
  channel.send();
  channel.send();
  // With a deadline already past no call blocks, and a queued request must still win over the
  // expired deadline. Three sends give three true results and then false; a mere flag would give
  // one.
  const auto past = std::chrono::steady_clock::now() - 1s;
  EXPECT_TRUE(channel.receive_until(past));
  EXPECT_TRUE(channel.receive_until(past));
  EXPECT_TRUE(channel.receive_until(past));
  EXPECT_FALSE(channel.receive_until(past));
}

}  // namespace
}  // namespace vantorelle::testing
