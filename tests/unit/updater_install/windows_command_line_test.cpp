// Splitting a parameter string by the Windows rules, and the quoting for installers surviving it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/updater/install/installer_command.h"
#include "platform/posix/windows_command_line.h"

namespace vantorelle::platform::posix {
namespace {

using ::testing::ElementsAreArray;

struct SplitCase {
  std::string parameters;
  std::vector<std::string> arguments;
};

TEST(WindowsParameters, SplitLikeCommandLineToArgvW) {
  const std::vector<SplitCase> cases = {
      {"", {}},
      {"   \t ", {}},
      {"/S /UPDATE", {"/S", "/UPDATE"}},
      {"  a \t b  ", {"a", "b"}},
      {"a  b", {"a", "b"}},
      {"\"two words\" x", {"two words", "x"}},
      {"\"\"", {""}},
      {"a \"\" b", {"a", "", "b"}},
      {"x\"y z\"w", {"xy zw"}},
      {"\"unclosed quote", {"unclosed quote"}},
      {"a\\b", {"a\\b"}},
      {"a\\\\b", {"a\\\\b"}},
      {"trailing\\", {"trailing\\"}},
      {"a\\\"b", {"a\"b"}},
      {"a\\\\\"b c\"", {"a\\b c"}},
      {"a\\\\\\\"b", {"a\\\"b"}},
      {"\"a\\\\\" b", {"a\\", "b"}},
      {"\"a\"\"b\"", {"a\"b"}},
      {"\"a\"\"\"", {"a\""}},
      {"\"\"\"\"", {"\""}},
      {"a\"\"b", {"ab"}},
      {"new\nline", {"new\nline"}},
      {"LAUNCHAPPARGS=\"\"\"two words\"\"\"", {"LAUNCHAPPARGS=\"two words\""}},
  };
  for (const auto& c : cases)
    EXPECT_THAT(split_windows_parameters(c.parameters), ElementsAreArray(c.arguments))
        << c.parameters;
}

// Arguments a program may be started with, for the round trips.
const std::vector<std::string> kAwkwardArguments = {
    "plain",      "",     "two words", "tab\there",  "/flag",          "-x=y",         "-x=y z",
    "a\"b",       "\"",   "\"\"",      "say \"hi\"", "C:\\dir\\",      "C:\\my dir\\", "a\\\"b",
    "a\\\\\"b c", "\\\\", "\\\"",      "new\nline",  "--name=\"v w\"", "100%",         "x=y z",
};

TEST(WindowsParameters, NsisQuotingRoundTrips) {
  std::string parameters = "/S /UPDATE /R /ARGS";
  for (const auto& argument : kAwkwardArguments)
    parameters += " " + framework::updater::quote_nsis_argument(argument);
  const auto split = split_windows_parameters(parameters);
  std::vector<std::string> expected = {"/S", "/UPDATE", "/R", "/ARGS"};
  expected.insert(expected.end(), kAwkwardArguments.begin(), kAwkwardArguments.end());
  EXPECT_THAT(split, ElementsAreArray(expected)) << parameters;
}

// The MSI escaping doubles quotation marks but leaves backslashes alone and wraps only arguments
// with a blank or a quotation mark, so its round trip holds for arguments without a tab and without
// a backslash before a quotation mark or at the end.
TEST(WindowsParameters, MsiEscapingRoundTripsThroughTheLaunchArguments) {
  std::vector<std::string> arguments;
  for (const auto& argument : kAwkwardArguments) {
    const bool at_risk = argument.find("\\\"") != std::string::npos ||
                         argument.find('\t') != std::string::npos ||
                         (!argument.empty() && argument.back() == '\\');
    if (!at_risk)
      arguments.push_back(argument);
  }
  std::string joined;
  for (std::size_t i = 0; i < arguments.size(); ++i)
    joined += (i ? " " : "") + framework::updater::escape_msi_argument(arguments[i]);
  const std::string parameters =
      "/i /tmp/p.msi /quiet /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS=\"" + joined + "\"";

  // msiexec takes the property's value as one argument; the program it starts splits it again.
  const auto split = split_windows_parameters(parameters);
  ASSERT_EQ(split.size(), 6u) << parameters;
  const std::string prefix = "LAUNCHAPPARGS=";
  ASSERT_EQ(split[5].rfind(prefix, 0), 0u);
  EXPECT_THAT(split_windows_parameters(split[5].substr(prefix.size())), ElementsAreArray(arguments))
      << split[5];
}

}  // namespace
}  // namespace vantorelle::platform::posix
