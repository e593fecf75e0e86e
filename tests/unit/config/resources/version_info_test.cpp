/*
 * Compares the version block and manifest held in the program with fixed values, with the project
 * version from the build and with the Windows resource files on disk. The same facts are kept in
 * several places, and these tests fail when one is changed without the others. Files are read
 * whole and as binary, so the manifest comparison is byte for byte.
 */
#include "config/resources/version_info.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "config/resources/resource_table.h"

namespace vantorelle::config {
namespace {

std::string read_text(const std::string& name) {
  std::ifstream in(std::string(VANTORELLE_RESOURCES_DIR) + "/" + name, std::ios::binary);
  // A file that can't be opened is reported here but the test goes on with an empty string, so the
  // comparisons after it fail as well.
  EXPECT_TRUE(in) << name;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(VersionBlock, HoldsTheProductValues) {
  const VersionInfo info = built_in_resources().version;
  EXPECT_EQ(info.file_version, (std::array<std::uint16_t, 4>{0, 2, 51, 0}));
  EXPECT_EQ(info.product_version, (std::array<std::uint16_t, 4>{0, 2, 51, 0}));
  EXPECT_EQ(info.file_type, kFileTypeApplication);
  EXPECT_EQ(info.language, kLanguageNeutral);
  EXPECT_EQ(info.code_page, kCodePageUnicode);
  // The name is the language and the code page as four hex digits each: 0 gives 0000 and 1200
  // gives 04b0.
  EXPECT_EQ(string_table_name(info), "000004b0");

  struct Entry {
    const char* key;
    const char* value;
  };
  for (const Entry e : {Entry{"CompanyName", "kestrimo"}, Entry{"FileDescription", "Vantorelle"},
                        Entry{"ProductName", "Vantorelle"}, Entry{"FileVersion", "0.2.51"},
                        Entry{"ProductVersion", "0.2.51"}}) {
    EXPECT_EQ(version_string(info, e.key), e.value) << e.key;
  }
  // Together with the five lookups above, the count shows that there is no further string in the
  // block.
  EXPECT_EQ(info.strings.size(), 5u);
  // An unknown key gives an empty string, not an error.
  EXPECT_EQ(version_string(info, "LegalCopyright"), "");
}

TEST(VersionBlock, MatchesTheProjectVersion) {
  const VersionInfo info = built_in_version_info();
  // The block has four numbers but the project version has three, so the last one is left out: 0,
  // 2, 51, 0 becomes "0.2.51".
  const std::string numeric = std::to_string(info.file_version[0]) + "." +
                              std::to_string(info.file_version[1]) + "." +
                              std::to_string(info.file_version[2]);
  EXPECT_EQ(numeric, VANTORELLE_PROJECT_VERSION);
  EXPECT_EQ(version_string(info, "FileVersion"), VANTORELLE_PROJECT_VERSION);
}

TEST(VersionBlock, WindowsResourceScriptCarriesTheSameValues) {
  const std::string rc = read_text("vantorelle.rc");
  const VersionInfo info = built_in_version_info();
  for (const VersionString& entry : info.strings) {
    // Searched as literal text, so the spacing and quoting in the script must be exactly like
    // this.
    const std::string line =
        "VALUE \"" + std::string(entry.key) + "\", \"" + std::string(entry.value) + "\"";
    EXPECT_NE(rc.find(line), std::string::npos) << line;
  }
  std::smatch values;
  // The match keeps iterators into the script text, so that string must stay alive and unchanged
  // while the numbers are read.
  ASSERT_TRUE(std::regex_search(rc, values, std::regex("FILEVERSION (\\d+),(\\d+),(\\d+),(\\d+)")));
  for (std::size_t i = 0; i < 4; ++i) {
    // Index 0 of the match is the whole matched text, so the four numbers start at 1.
    EXPECT_EQ(std::stoi(values[i + 1].str()), info.file_version[i]);
  }
  // A literal, unlike the file version above, so a version change has to be made here by hand.
  EXPECT_NE(rc.find("PRODUCTVERSION 0,2,51,0"), std::string::npos);
  EXPECT_NE(rc.find("BLOCK \"" + string_table_name(info) + "\""), std::string::npos);
  EXPECT_NE(rc.find("FILETYPE VFT_APP"), std::string::npos);
  EXPECT_NE(rc.find("32512 ICON \"../../icons/icon.ico\""), std::string::npos);
}

TEST(ApplicationManifest, IsTheManifestFileAndNamesCommonControls6) {
  const std::string_view manifest = built_in_resources().manifest;
  // Any difference counts, including line endings and a final newline.
  EXPECT_EQ(manifest, read_text("vantorelle.manifest"));
  EXPECT_NE(manifest.find("<dependency>"), std::string_view::npos);
  EXPECT_NE(manifest.find("name=\"Microsoft.Windows.Common-Controls\""), std::string_view::npos);
  EXPECT_NE(manifest.find("version=\"6.0.0.0\""), std::string_view::npos);
  EXPECT_NE(manifest.find("publicKeyToken=\"6595b64144ccf1df\""), std::string_view::npos);
}

}  // namespace
}  // namespace vantorelle::config
