/*
 * Pins the bytes that carry a second start's working directory and arguments to the running copy,
 * and the names that are derived from the application identifier. Parsing depends on a numeric
 * kind: 1543 splits at NUL bytes, 1542 splits at bars and stops at the first NUL, and the other
 * kinds tried here give no start at all. The builder writes the NUL form, so its output is also
 * fed back through the parser to show that the two agree.
 */
#include "framework/single_instance/handover_payload.h"

#include <gtest/gtest.h>

#include "framework/single_instance/instance_names.h"

namespace vantorelle::framework::single_instance {
namespace {

using namespace std::string_literals;

// U+FFFD in UTF-8, put in place of bytes that are not valid UTF-8. The cut-off sequence E2 82
// gives one of them, C0 AF gives two.
const std::string replacement = "\xEF\xBF\xBD";

TEST(HandoverPayloadTest, ParsesEachKindByItsOwnRules) {
  struct Case {
    const char* name;
    std::uint64_t kind;
    std::string payload;
    std::string cwd;
    std::vector<std::string> args;
  };
  // The first field is the directory and each NUL starts one more argument, so two NULs alone give
  // an empty directory and two empty arguments. The s suffix keeps embedded NULs, where a plain
  // literal would end at the first.
  const Case cases[] = {
      {"1543 directory and items",
       1543,
       "/home/u\0/opt/v/vantorelle\0--flag\0two words"s,
       "/home/u",
       {"/opt/v/vantorelle", "--flag", "two words"}},
      {"1543 without NUL", 1543, "/only/a|directory", "/only/a|directory", {}},
      {"1543 empty", 1543, "", "", {}},
      {"1543 empty fields kept", 1543, "\0\0"s, "", {"", ""}},
      {"1543 trailing NUL gives an empty last item", 1543, "/d\0a\0"s, "/d", {"a", ""}},
      {"1543 invalid UTF-8 replaced",
       1543,
       "/h\xFFme\0\xC3\0ok"s,
       "/h" + replacement + "me",
       {replacement, "ok"}},
      {"1542 bar separated", 1542, "/home/u|a|b", "/home/u", {"a", "b"}},
      {"1542 up to the first NUL", 1542, "/d|a\0|ignored"s, "/d", {"a"}},
      {"1542 without bar", 1542, "/plain", "/plain", {}},
      {"1542 empty", 1542, "", "", {}},
      {"1542 invalid UTF-8 replaced", 1542, "\xE2\x82|x", replacement, {"x"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto start = parse_handover(c.kind, c.payload);
    ASSERT_TRUE(start.has_value());
    EXPECT_EQ(start->cwd, c.cwd);
    EXPECT_EQ(start->args, c.args);
  }
}

TEST(HandoverPayloadTest, OtherKindsCarryNothing) {
  for (std::uint64_t kind : {0ull, 1ull, 1541ull, 1544ull, 0xFFFFFFFFFFFFFFFFull}) {
    SCOPED_TRACE(kind);
    EXPECT_FALSE(parse_handover(kind, "/home/u\0/bin/x"s).has_value());
  }
}

TEST(HandoverPayloadTest, BuildsWhatTheRunningCopyParsesBack) {
  // An empty last argument shows only as a trailing NUL, which the parser turns back into an empty
  // item.
  EXPECT_EQ(build_handover_payload("/w", {"/bin/prog", "--x", ""}), "/w\0/bin/prog\0--x\0"s);
  EXPECT_EQ(build_handover_payload("", {}), "");
  EXPECT_EQ(build_handover_payload("/w", {}), "/w");
  EXPECT_EQ(build_handover_payload("/w\xFF", {"a\xC0\xAF"}),
            "/w" + replacement + "\0a"s + replacement + replacement);

  std::vector<std::string> items = {"/opt/v/vantorelle", "--flag", "é ü"};
  auto start = parse_handover(kind_nul_separated, build_handover_payload("/home/ü", items));
  ASSERT_TRUE(start.has_value());
  EXPECT_EQ(start->cwd, "/home/ü");
  EXPECT_EQ(start->args, items);
}

TEST(HandoverPayloadTest, NamesCarryTheIdentifier) {
  auto names = instance_names("com.kestrimo.vantorelle");
  EXPECT_EQ(names.lock, "com.kestrimo.vantorelle-sim");
  EXPECT_EQ(names.socket, "com.kestrimo.vantorelle-sic");
  EXPECT_EQ(names.greeting, "com.kestrimo.vantorelle-siw");
}

}  // namespace
}  // namespace vantorelle::framework::single_instance
