// The bridge's wire: its script, the messages it posts, the host's answers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "framework/page_bridge.h"

namespace vantorelle::framework {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Checks the text passed between a page and the host in both directions. make_page_bridge fills a
// script with the invocation key and the handler's name, parse_bridge_message reads the JSON a
// page posts, and the two answer functions write the script that settles a call by its id. The
// tests share no state and need no running application.
TEST(PageBridgeTest, TheScriptCarriesTheKeyForTheBuiltInPagesInItsOwnWorld) {
  InvocationKey key = InvocationKey::from_text("k3y");
  PageBridge bridge = make_page_bridge(key);
  EXPECT_EQ(bridge.world, "vantorelle-bridge");
  EXPECT_EQ(bridge.handler, "vantorelleBridge");
  EXPECT_THAT(bridge.allowed_urls, ElementsAre("app://app.invalid/*"));
  EXPECT_THAT(bridge.script, HasSubstr("var key = \"k3y\";"));
  EXPECT_THAT(bridge.script, HasSubstr("window.webkit.messageHandlers[\"vantorelleBridge\"]"));
  EXPECT_THAT(bridge.script, HasSubstr("addEventListener(\"vantorelle:invoke\""));
  EXPECT_THAT(bridge.script, HasSubstr("new CustomEvent(\"vantorelle:reply\""));
  EXPECT_EQ(bridge.script.find('@'), std::string::npos) << "a marker was left unfilled";
  // A key that would end the string literal stays inside it.
  PageBridge odd = make_page_bridge(InvocationKey::from_text("a\"b\\c"));
  // The key is the five characters a, quote, b, backslash, c. In the script the quote and the
  // backslash each gain a backslash, so the literal ends where it should.
  EXPECT_THAT(odd.script, HasSubstr(R"(var key = "a\"b\\c";)"));
}

TEST(PageBridgeTest, ParsesMessagesAndTellsKeylessAndMalformedOnesApart) {
  // Key and form are separate results: a malformed message can still yield its key, which lets the
  // host tell a bad call from a keyless one.
  struct Case {
    std::string text;
    std::optional<std::string> key;
    bool well_formed;
  };
  // A key that is not a string counts as no key, yet the message stays well formed. Ids must be
  // whole, non-negative numbers up to 9007199254740991, which is 2^53 - 1, the largest integer
  // JavaScript holds safely; one more is refused. Missing args are accepted, null or an array is
  // not.
  const Case cases[] = {
      {R"({"key":"k","id":1,"cmd":"plugin:app|version","args":{"a":1}})", "k", true},
      {R"({"key":"k","id":1,"cmd":"plugin:app|version"})", "k", true},
      {R"({"id":1,"cmd":"plugin:app|version","args":{}})", std::nullopt, true},
      {R"({"key":7,"id":1,"cmd":"x"})", std::nullopt, true},
      {"not json", std::nullopt, false},
      {"", std::nullopt, false},
      {R"(["k",1,"x"])", std::nullopt, false},
      {R"("k")", std::nullopt, false},
      {R"({"key":"k","cmd":"x"})", "k", false},
      {R"({"key":"k","id":-1,"cmd":"x"})", "k", false},
      {R"({"key":"k","id":1.5,"cmd":"x"})", "k", false},
      {R"({"key":"k","id":"1","cmd":"x"})", "k", false},
      {R"({"key":"k","id":9007199254740992,"cmd":"x"})", "k", false},
      {R"({"key":"k","id":9007199254740991,"cmd":"x"})", "k", true},
      {R"({"key":"k","id":1})", "k", false},
      {R"({"key":"k","id":1,"cmd":3})", "k", false},
      {R"({"key":"k","id":1,"cmd":"x","args":[1]})", "k", false},
      {R"({"key":"k","id":1,"cmd":"x","args":null})", "k", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    BridgeMessage message = parse_bridge_message(c.text);
    EXPECT_EQ(message.key, c.key);
    EXPECT_EQ(message.well_formed, c.well_formed);
  }
  BridgeMessage full =
      parse_bridge_message(R"({"key":"k","id":42,"cmd":"plugin:app|version","args":{"a":1}})");
  EXPECT_EQ(full.id, 42u);
  EXPECT_EQ(full.command, "plugin:app|version");
  EXPECT_EQ(full.args, nlohmann::json({{"a", 1}}));
  // Missing args become an empty object, so a command's handler receives an object in either case.
  EXPECT_EQ(parse_bridge_message(R"({"key":"k","id":1,"cmd":"x"})").args, nlohmann::json::object());
}

TEST(PageBridgeTest, AnswersAreScriptsThatSettleTheCallInTheBridgesWorld) {
  EXPECT_EQ(bridge_success_script(3, "0.2.51"),
            "globalThis.__vantorelleSettle && globalThis.__vantorelleSettle(3, true, \"0.2.51\");");
  // The value goes in as JSON, so an object arrives as an object literal. The check before the
  // call makes the script do nothing where the settle function does not exist.
  EXPECT_EQ(bridge_success_script(4, nlohmann::json{{"width", 2}}),
            "globalThis.__vantorelleSettle && globalThis.__vantorelleSettle(4, true, "
            "{\"width\":2});");
  // The quote inside the message is escaped, so the text after it remains part of the string and
  // does not run as script.
  EXPECT_EQ(bridge_error_script(5, "Command x\"); alert(1); (\" not found"),
            "globalThis.__vantorelleSettle && globalThis.__vantorelleSettle(5, false, "
            "\"Command x\\\"); alert(1); (\\\" not found\");");
  // Text that is no valid UTF-8 is replaced, not thrown over.
  EXPECT_THAT(bridge_error_script(6, "bad \xFF byte"), HasSubstr("bad \xEF\xBF\xBD byte"));
}

}  // namespace
}  // namespace vantorelle::framework
