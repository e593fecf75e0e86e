/*
 * Checks how stored pages are looked up, decompressed and listed, first with the built-in table
 * and then with tables made from injected data. The loading page read from disk is the reference:
 * a lookup must return its exact bytes, while the listing must show the smaller compressed stream.
 * The injected tables cover what the built-in one can't show, namely the order of script hashes
 * and the result for damaged streams.
 */
#include "config/assets/asset_table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vantorelle::config {
namespace {

// Reads the page in binary mode so that no line ending is translated. A file that can't be opened
// is only a non-fatal failure here and yields no bytes; the size check in the first test then
// stops that test.
std::vector<std::uint8_t> read_loading_page() {
  std::ifstream in(VANTORELLE_LOADING_PAGE, std::ios::binary);
  EXPECT_TRUE(in) << VANTORELLE_LOADING_PAGE;
  // The extra parentheses around the first argument keep this from being parsed as a function
  // declaration.
  std::vector<char> chars((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return {chars.begin(), chars.end()};
}

TEST(BuiltInAssetTable, IndexHtmlIsTheLoadingPage) {
  const std::vector<std::uint8_t> page = read_loading_page();
  // The same size is the upper bound in the listing test below, so an edited page means changing
  // both.
  ASSERT_EQ(page.size(), 3088u);

  const AssetTable table;
  const std::optional<std::vector<std::uint8_t>> first = table.get("/index.html");
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(*first, page);
  // Every request decodes again and gets the same bytes.
  EXPECT_EQ(table.get("/index.html"), first);
}

// Lookup is an exact comparison: no slash is added or merged, case counts, and a query string is
// not cut off.
TEST(BuiltInAssetTable, OnlyTheExactPathIsServed) {
  const AssetTable table;
  for (const char* path :
       {"index.html", "", "/", "/index.htm", "/index.html/", "/INDEX.HTML", "//index.html",
        "/index.html?x=1", "./index.html", "/loading/index.html"}) {
    EXPECT_FALSE(table.get(path).has_value()) << "path '" << path << "'";
  }
  // "/index.html" has 11 characters, so length 12 includes the zero byte. Without the explicit
  // length the view would end before that byte and equal the served path.
  EXPECT_FALSE(table.get(std::string_view("/index.html\0", 12)).has_value());
}

TEST(BuiltInAssetTable, ListsOneCompressedEntry) {
  const AssetTable table;
  const auto entries = table.list();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].first, "/index.html");
  EXPECT_GT(entries[0].second.size(), 0u);
  EXPECT_LT(entries[0].second.size(), 3088u);
  // The listed bytes are the stored stream, not the page itself.
  const std::vector<std::uint8_t> page = read_loading_page();
  EXPECT_NE(std::vector<std::uint8_t>(entries[0].second.begin(), entries[0].second.end()), page);
  // Puts the compressed size in the test report without asserting a value, since it may change
  // with the page.
  RecordProperty("compressed_bytes", static_cast<int>(entries[0].second.size()));
}

TEST(BuiltInAssetTable, CarriesNoScriptHashes) {
  AssetTable table;
  // The hashes are queried after setup to show that it adds none, for the stored page as well as
  // for unknown paths.
  table.setup();
  for (const char* path : {"/index.html", "index.html", "/other.html"}) {
    EXPECT_TRUE(table.script_hashes(path).empty()) << path;
  }
}

TEST(InjectedAssetTable, ScriptHashesForAllPagesComeFirst) {
  AssetTableData data;
  // The pages have empty contents because only the hashes are looked at here.
  data.entries = {{"/a.html", {}}, {"/b.html", {}}};
  data.hashes_for_all_pages = {"'sha256-all1'", "'sha256-all2'"};
  data.hashes_per_page = {{"/a.html", {"'sha256-a'"}}, {"/b.html", {"'sha256-b'"}}};
  const AssetTable table(std::move(data));

  EXPECT_EQ(table.script_hashes("/a.html"),
            (std::vector<std::string>{"'sha256-all1'", "'sha256-all2'", "'sha256-a'"}));
  EXPECT_EQ(table.script_hashes("/b.html"),
            (std::vector<std::string>{"'sha256-all1'", "'sha256-all2'", "'sha256-b'"}));
  // A path with neither an entry nor hashes of its own still gets the hashes meant for all pages.
  EXPECT_EQ(table.script_hashes("/c.html"),
            (std::vector<std::string>{"'sha256-all1'", "'sha256-all2'"}));
}

TEST(InjectedAssetTable, DamagedStreamGivesNothing) {
  const std::span<const std::uint8_t> good = AssetTable().list().at(0).second;
  // Dropping just the last byte is the smallest truncation, so the decoder has to notice that the
  // stream never ended.
  const std::vector<std::uint8_t> truncated(good.begin(), good.end() - 1);
  std::vector<std::uint8_t> corrupted(good.begin(), good.end());
  corrupted[0] ^= 0xFF;

  AssetTableData data;
  data.entries = {
      {"/good.html", good}, {"/truncated.html", truncated}, {"/corrupted.html", corrupted}};
  const AssetTable table(std::move(data));

  // The intact stream sits in the same table as the damaged ones, which shows that one bad entry
  // doesn't affect the others.
  EXPECT_TRUE(table.get("/good.html").has_value());
  EXPECT_FALSE(table.get("/truncated.html").has_value());
  EXPECT_FALSE(table.get("/corrupted.html").has_value());
  // The listing still shows every stored entry.
  EXPECT_EQ(table.list().size(), 3u);
}

}  // namespace
}  // namespace vantorelle::config
