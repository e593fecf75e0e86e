/*
 * Tests the way from response text to the chosen package in its stages: parsing JSON with a
 * nesting limit and a note of duplicate keys, reading the manifest out of that document, and
 * selecting a platform entry. The read helper joins the first two stages, so the manifest cases
 * start from plain text and see the errors of either. Refusals are compared by their full message,
 * which makes the wording part of what is tested.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/update_manifest/json_document.h"
#include "support/update_manifest/manifest.h"

namespace vantorelle::support::update_manifest {
namespace {

// Passes a parse error on under the manifest's result type, so callers handle one kind of failure
// whichever stage refused.
Result<UpdateManifest> read(const std::string& text) {
  auto doc = parse_json_document(text);
  if (!doc)
    return doc.error();
  return read_manifest(*doc);
}

// The order is the preference: the key with the installer kind comes before the plain one.
const std::vector<std::string> kCandidates = {"windows-x86_64-nsis", "windows-x86_64"};

TEST(JsonDocument, KeepsTheValueAndNotesTheFirstDuplicate) {
  // Three keys repeat here. The second d comes first in the text, ahead of the second c and the
  // second a, so d is the one noted. The value keeps the last occurrence, which gives 5 for a and
  // 4 for c.
  auto doc = parse_json_document(R"({"a":1,"b":{"c":[1,{"d":2,"d":3}],"c":4},"a":5})");
  ASSERT_TRUE(doc.ok()) << doc.message();
  EXPECT_EQ(doc->duplicate_key, "d");
  EXPECT_EQ(doc->value["a"], 5);
  EXPECT_EQ(doc->value["b"]["c"], 4);

  // The same key in sibling or nested objects is no duplicate; only a repeat within one object
  // counts.
  auto clean = parse_json_document(R"({"a":[{"k":1},{"k":2}],"k":{"k":3}})");
  ASSERT_TRUE(clean.ok());
  EXPECT_FALSE(clean->duplicate_key);
  EXPECT_EQ(clean->value, nlohmann::json::parse(R"({"a":[{"k":1},{"k":2}],"k":{"k":3}})"));
}

TEST(JsonDocument, RefusesWhatIsNotOneJsonValue) {
  // Besides plain garbage, the list holds a second value after the first, a trailing comma, a
  // string that is not valid UTF-8 and a number with a leading zero.
  for (const char* text : {"", "not json", "{\"a\":1", "{\"a\":1} {}", "[1,]", "\"\xff\"",
                           "{\"a\":01}", "<html></html>"}) {
    EXPECT_FALSE(parse_json_document(text).ok()) << text;
  }
}

TEST(JsonDocument, BoundsNesting) {
  // Exactly kMaxJsonDepth open arrays are still accepted and one more is refused, which pins the
  // limit as inclusive.
  const std::string deep_ok = std::string(kMaxJsonDepth, '[') + std::string(kMaxJsonDepth, ']');
  EXPECT_TRUE(parse_json_document(deep_ok).ok());
  const std::string too_deep =
      std::string(kMaxJsonDepth + 1, '[') + std::string(kMaxJsonDepth + 1, ']');
  auto refused = parse_json_document(too_deep);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.message(), "JSON nests deeper than 128 levels");
  // Far deeper input is refused as well.
  EXPECT_FALSE(parse_json_document(std::string(1 << 20, '[')).ok());
}

TEST(Manifest, ReadsEveryMember) {
  // Both leading v letters are dropped from the version, and the date keeps its +02:00 offset
  // rather than being moved to UTC. Unknown members are ignored at the top level and inside a
  // platform entry.
  auto m = read(R"({
    "version": "vv1.2.3-rc.1+b7", "notes": "Fixes", "pub_date": "2024-05-06T07:08:09+02:00",
    "platforms": {
      "windows-x86_64": {"url": "https://example.com/a.exe", "signature": "c2ln", "extra": 1},
      "linux-x86_64": {"url": "https://example.com/a.AppImage", "signature": "c2lnMg=="}
    },
    "minimum_version": "1.0.0", "unknown": [1, 2, 3]
  })");
  ASSERT_TRUE(m.ok()) << m.message();
  EXPECT_EQ(m->version.to_string(), "1.2.3-rc.1+b7");
  EXPECT_EQ(m->notes, "Fixes");
  ASSERT_TRUE(m->pub_date);
  EXPECT_EQ(m->pub_date->to_string(), "2024-05-06T07:08:09+02:00");
  ASSERT_TRUE(m->platforms);
  EXPECT_EQ(m->platforms->size(), 2u);
  EXPECT_EQ(m->platforms->at("windows-x86_64").url.href(), "https://example.com/a.exe");
  EXPECT_EQ(m->platforms->at("windows-x86_64").signature, "c2ln");
}

TEST(Manifest, AcceptsNameForVersionAndNullForOptionalMembers) {
  // An explicit null reads the same as an absent member for notes and pub_date. The required
  // members have no such leniency: a null signature is refused in the table of messages.
  auto m = read(R"({"name": "2.0.0", "notes": null, "pub_date": null,
                    "url": "https://example.com/p.zip", "signature": "s"})");
  ASSERT_TRUE(m.ok()) << m.message();
  EXPECT_EQ(m->version.to_string(), "2.0.0");
  EXPECT_FALSE(m->notes);
  EXPECT_FALSE(m->pub_date);
  EXPECT_FALSE(m->platforms);
  EXPECT_EQ(m->url->href(), "https://example.com/p.zip");
}

TEST(Manifest, IgnoresTheTopLevelPackageWhenPlatformsArePresent) {
  // The mere presence of platforms, even empty, switches off the top-level package. Its url and
  // signature are not even validated, so a malformed address and a number pass here.
  auto m = read(R"({"version": "1.0.0", "url": "not a url", "signature": 5, "platforms": {}})");
  ASSERT_TRUE(m.ok()) << m.message();
  EXPECT_FALSE(m->url);
}

TEST(Manifest, RefusesWithTheReadersMessages) {
  struct Case {
    const char* json;
    const char* message;
  };
  // Since name is another spelling of version, giving both is reported as a duplicate `version`.
  // Duplicates inside platforms are refused too, whether it is a member of an entry or the
  // platform key itself. The text "vvv" ends like the empty string, because stripping every v
  // leaves nothing, while a capital V is not stripped and fails as the first character of the
  // major number. A missing url has one message at the top level and another inside a platform
  // entry.
  const Case cases[] = {
      {R"([])", "invalid type: sequence, expected an update manifest object"},
      {R"({"url":"https://a/","signature":"s"})", "missing field `version`"},
      {R"({"version":"1.0.0","version":"1.0.1","url":"https://a/","signature":"s"})",
       "duplicate field `version`"},
      {R"({"version":"1.0.0","name":"1.0.0","url":"https://a/","signature":"s"})",
       "duplicate field `version`"},
      {R"({"version":"1.0.0","url":"https://a/","url":"https://b/","signature":"s"})",
       "duplicate field `url`"},
      {R"({"version":"1.0.0","platforms":{"windows-x86_64":{"url":"https://a/","url":"https://b/","signature":"s"}}})",
       "duplicate field `url`"},
      {R"({"version":"1.0.0","platforms":{"k":{"url":"https://a/","signature":"s"},"k":{"url":"https://b/","signature":"t"}}})",
       "duplicate field `k`"},
      {R"({"version":5,"url":"https://a/","signature":"s"})",
       "invalid type: integer `5`, expected a string"},
      {R"({"version":"","url":"https://a/","signature":"s"})",
       "empty string, expected a semver version"},
      {R"({"version":"vvv","url":"https://a/","signature":"s"})",
       "empty string, expected a semver version"},
      {R"({"version":"1.2","url":"https://a/","signature":"s"})",
       "unexpected end of input while parsing patch version number"},
      {R"({"version":"V1.2.3","url":"https://a/","signature":"s"})",
       "unexpected character 'V' while parsing major version number"},
      {R"({"version":"1.0.0","notes":true,"url":"https://a/","signature":"s"})",
       "invalid type: boolean `true`, expected a string"},
      {R"({"version":"1.0.0","pub_date":"yesterday","url":"https://a/","signature":"s"})",
       "invalid value for `pub_date`: the year is missing or malformed"},
      {R"({"version":"1.0.0","pub_date":"2024-02-30T00:00:00Z","url":"https://a/","signature":"s"})",
       "invalid value for `pub_date`: the day is out of range"},
      {R"({"version":"1.0.0","pub_date":1.5,"url":"https://a/","signature":"s"})",
       "invalid type: floating point `1.5`, expected a string"},
      {R"({"version":"1.0.0","signature":"s"})",
       "the `url` field was not set on the updater response"},
      {R"({"version":"1.0.0","url":"https://a/"})",
       "the `signature` field was not set on the updater response"},
      {R"({"version":"1.0.0","url":"/relative","signature":"s"})", "relative URL without a base"},
      {R"({"version":"1.0.0","url":"https://","signature":"s"})", "empty host"},
      {R"({"version":"1.0.0","platforms":[]})", "invalid type: sequence, expected a map"},
      {R"({"version":"1.0.0","platforms":{"windows-x86_64":"x"}})",
       "invalid type: string \"x\", expected a platform entry object"},
      {R"({"version":"1.0.0","platforms":{"windows-x86_64":{"signature":"s"}}})",
       "missing field `url`"},
      {R"({"version":"1.0.0","platforms":{"windows-x86_64":{"url":"https://a/"}}})",
       "missing field `signature`"},
      {R"({"version":"1.0.0","platforms":{"windows-x86_64":{"url":"https://a/","signature":null}}})",
       "invalid type: null, expected a string"},
  };
  for (const Case& c : cases) {
    auto m = read(c.json);
    // Stops the test on an unexpected success, since there would be no error message to compare.
    ASSERT_FALSE(m.ok()) << c.json;
    EXPECT_EQ(m.message(), c.message) << c.json;
  }
}

TEST(Manifest, SelectsTheFirstCandidatePresent) {
  const auto pick = [](const std::string& platforms) {
    auto m = read(R"({"version":"1.0.0","platforms":)" + platforms + "}");
    // EXPECT is used because the fatal ASSERT macros return without a value, which a lambda with a
    // result does not allow.
    EXPECT_TRUE(m.ok()) << (m.ok() ? "" : m.message());
    return select_platform(*m, kCandidates);
  };
  auto only_plain = pick(R"({"windows-x86_64":{"url":"https://a/plain","signature":"p"}})");
  ASSERT_TRUE(only_plain.ok());
  EXPECT_EQ(only_plain->key, "windows-x86_64");
  EXPECT_EQ(only_plain->entry.url.href(), "https://a/plain");

  // The plain key is listed first, yet the nsis entry wins: the candidates' order decides, not the
  // order in the manifest.
  auto both = pick(R"({"windows-x86_64":{"url":"https://a/plain","signature":"p"},
                       "windows-x86_64-nsis":{"url":"https://a/nsis","signature":"n"}})");
  ASSERT_TRUE(both.ok());
  EXPECT_EQ(both->key, "windows-x86_64-nsis");
  EXPECT_EQ(both->entry.signature, "n");

  // Keys are compared with case, so Windows-x86_64 does not match. An empty platforms object fails
  // with the same message, which lists the candidates in order of preference.
  for (const char* elsewhere :
       {R"({"windows-aarch64":{"url":"https://a/","signature":"s"}})",
        R"({"Windows-x86_64":{"url":"https://a/","signature":"s"}})", "{}"}) {
    auto none = pick(elsewhere);
    ASSERT_FALSE(none.ok()) << elsewhere;
    EXPECT_EQ(none.message(),
              "None of the fallback platforms `[\"windows-x86_64-nsis\", \"windows-x86_64\"]` "
              "were found in the response `platforms` object");
  }

  // Without a platforms object the top-level package answers for whatever candidates are asked
  // for.
  auto top = read(R"({"version":"1.0.0","url":"https://a/all","signature":"t"})");
  ASSERT_TRUE(top.ok());
  auto everywhere = select_platform(*top, kCandidates);
  ASSERT_TRUE(everywhere.ok());
  EXPECT_EQ(everywhere->entry.url.href(), "https://a/all");
  EXPECT_EQ(everywhere->entry.signature, "t");
}

}  // namespace
}  // namespace vantorelle::support::update_manifest
