// Unpacking zip packages: every entry lands in the folder, nothing leaves it, and the first
// top-level installer is found.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

#include "framework/updater/install/archive_entry_path.h"
#include "framework/updater/install/zip_extraction.h"
#include "test_files.h"

namespace vantorelle::framework::updater {
namespace {

using testing::make_zip;
using testing::read_file;
using testing::TempFolder;
using testing::ZipEntry;

// Checks how names inside a zip package become paths in a folder, how a whole archive is unpacked
// there, and which unpacked file is taken as the installer. The first two tests call the path and
// extension helpers directly with plain strings. The others unpack archives built in memory into
// the fixture's temporary folder and then look at the disk or at the returned error message. The
// installer search reads that folder, so its tests extract first and search second.
TEST(ArchiveEntryPath, KeepsEntriesInsideTheFolder) {
  // A ".." component refuses the name even where the path would not leave the folder: "a/.."
  // resolves to the folder itself and still gives nothing. Dots inside a longer name are harmless,
  // so "a..b/..c" passes unchanged.
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"setup.exe", "setup.exe"},
      {"docs/readme.txt", "docs/readme.txt"},
      {"docs/", "docs"},
      {"./a//b/./c", "a/b/c"},
      {"./", ""},
      {"a..b/..c", "a..b/..c"},
      {"..\\outside.exe", "..\\outside.exe"},  // a backslash is part of the name here
      {"../outside.exe", std::nullopt},
      {"a/../../outside.exe", std::nullopt},
      {"a/..", std::nullopt},
      {"..", std::nullopt},
      {"/etc/outside", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [name, expected] : cases) {
    const auto path = archive_entry_path(name);
    if (expected) {
      ASSERT_TRUE(path) << name;
      EXPECT_EQ(path->string(), *expected) << name;
    } else {
      // The streamed text is evaluated only when the expectation fails, which means path holds a
      // value, so it is never dereferenced empty.
      EXPECT_FALSE(path) << name << " gave " << path->string();
    }
  }
}

// The comparison is case-sensitive and only the last extension counts: "app.tar.msi" is an MSI,
// "setup.exe.txt" is nothing. A name that is only ".exe" has no extension by the rules of
// std::filesystem.
TEST(InstallerKindOf, ReadsTheExactExtension) {
  EXPECT_EQ(installer_kind_of("setup.exe"), InstallerKind::Nsis);
  EXPECT_EQ(installer_kind_of("/tmp/x/app.tar.msi"), InstallerKind::Msi);
  EXPECT_EQ(installer_kind_of("setup.EXE"), std::nullopt);
  EXPECT_EQ(installer_kind_of(".exe"), std::nullopt);
  EXPECT_EQ(installer_kind_of("setup.exe.txt"), std::nullopt);
  EXPECT_EQ(installer_kind_of("setupexe"), std::nullopt);
  EXPECT_EQ(installer_kind_of("setup."), std::nullopt);
}

class ZipExtraction : public ::testing::Test {
 protected:
  // Returns the result instead of asserting on it, because some tests expect a failure.
  support::Result<void> extract(const std::vector<ZipEntry>& entries) {
    return extract_zip_archive(make_zip(entries), folder.path());
  }
  // Directory iteration has no defined order, so the names are sorted to be comparable. Folders
  // are listed as well as files.
  std::vector<std::string> listing() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path()))
      names.push_back(std::filesystem::relative(entry.path(), folder.path()).string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // GoogleTest makes a new fixture object for each test, so each one starts with an empty folder.
  TempFolder folder;
};

TEST_F(ZipExtraction, ExtractsFilesAndNestedFoldersPrivately) {
  // "deep/er/" has no entry of its own, so the extraction must make missing parents. The explicit
  // length of 3 keeps the leading zero byte, at which a plain C string would end.
  auto extracted = extract({{"docs/", ""},
                            {"docs/readme.txt", "read me"},
                            {"deep/er/data.bin", std::string("\0\1\2", 3)},
                            {"setup.exe", "#!/bin/sh\n"}});
  ASSERT_TRUE(extracted) << extracted.message();
  EXPECT_THAT(listing(), ::testing::ElementsAre("deep", "deep/er", "deep/er/data.bin", "docs",
                                                "docs/readme.txt", "setup.exe"));
  EXPECT_EQ(read_file(folder.path() / "docs/readme.txt"), "read me");
  EXPECT_EQ(read_file(folder.path() / "deep/er/data.bin"), std::string("\0\1\2", 3));
  struct stat info;
  ASSERT_EQ(::stat((folder.path() / "setup.exe").c_str(), &info), 0);
  // The mask drops the file type bits from st_mode; what remains must give the owner everything
  // and others nothing.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat((folder.path() / "deep/er").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(ZipExtraction, RefusesEntriesThatLeaveTheFolderBeforeWritingAnything) {
  // The acceptable setup.exe comes first in each archive, so an empty folder afterwards proves
  // that the later entry was refused before the first write.
  const std::vector<std::pair<std::vector<ZipEntry>, std::string>> cases = {
      {{{"setup.exe", "x"}, {"../outside.exe", "x"}}, kArchiveEntryOutside},
      {{{"setup.exe", "x"}, {"a/../../outside.exe", "x"}}, kArchiveEntryOutside},
      {{{"setup.exe", "x"}, {"/tmp/outside.exe", "x"}}, kArchiveEntryOutside},
      {{{"setup.exe", "x"}, {"link", "/etc/passwd", true}}, kArchiveSymbolicLink},
  };
  for (const auto& [entries, message] : cases) {
    auto extracted = extract(entries);
    ASSERT_FALSE(extracted) << entries.back().name;
    EXPECT_EQ(extracted.message(), message);
    EXPECT_THAT(listing(), ::testing::IsEmpty()) << entries.back().name;
    // "../outside.exe" would land beside the folder, where listing() does not look.
    EXPECT_FALSE(std::filesystem::exists(folder.path().parent_path() / "outside.exe"));
  }
}

TEST_F(ZipExtraction, GivesTheArchiveReadersMessageForADamagedArchive) {
  // The first four bytes are the signature of a zip entry, so a correct start alone must not be
  // enough.
  std::vector<std::uint8_t> not_an_archive = {0x50, 0x4B, 0x03, 0x04, 'j', 'u', 'n', 'k'};
  auto extracted = extract_zip_archive(not_an_archive, folder.path());
  ASSERT_FALSE(extracted);
  EXPECT_EQ(extracted.message(), "Not a zip archive");

  // Stored content whose bytes no longer match their checksum.
  auto archive = make_zip({{"setup.exe", "original installer content"}});
  // The search in the raw archive works only while the content is stored uncompressed; the
  // assertion below catches a change of that.
  const std::string text(archive.begin(), archive.end());
  const auto at = text.find("original");
  ASSERT_NE(at, std::string::npos);
  archive[at] = 'O';
  extracted = extract_zip_archive(archive, folder.path());
  ASSERT_FALSE(extracted);
  EXPECT_EQ(extracted.message(), "CRC error");

  // Cut before its directory.
  archive = make_zip({{"setup.exe", "installer"}});
  // A zip archive keeps its central directory at the end, so dropping the second half removes it.
  archive.resize(archive.size() / 2);
  extracted = extract_zip_archive(archive, folder.path());
  ASSERT_FALSE(extracted);
  EXPECT_EQ(extracted.message(), "Not a zip archive");
}

TEST_F(ZipExtraction, FindsTheFirstTopLevelInstallerInListingOrder) {
  ASSERT_TRUE(extract({{"nested/inner.exe", "x"},
                       {"readme.txt", "x"},
                       {"b-setup.exe", "x"},
                       {"a-package.msi", "x"},
                       {"c-setup.exe", "x"}}));
  // The expected installer is taken from the folder's real listing order, not from the archive's
  // order, since the file system decides which comes first. The iterator does not descend, so
  // nested/inner.exe is no candidate.
  std::optional<std::filesystem::path> first;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    if (!first && installer_kind_of(entry.path()))
      first = entry.path();
  }
  auto found = find_archived_installer(folder.path());
  ASSERT_TRUE(found) << found.message();
  EXPECT_EQ(found->path, *first);
  EXPECT_EQ(found->kind, first->extension() == ".msi" ? InstallerKind::Msi : InstallerKind::Nsis);
}

TEST_F(ZipExtraction, TellsTheKindByTheInstallersExtension) {
  ASSERT_TRUE(extract({{"readme.txt", "x"}, {"product.msi", "x"}}));
  auto found = find_archived_installer(folder.path());
  ASSERT_TRUE(found) << found.message();
  EXPECT_EQ(found->path, folder.path() / "product.msi");
  EXPECT_EQ(found->kind, InstallerKind::Msi);
}

TEST_F(ZipExtraction, FindsNoInstallerOnlyNestedOrWithOtherExtensions) {
  ASSERT_TRUE(extract({{"nested/setup.exe", "x"}, {"setup.EXE", "x"}, {"setup.exe.sig", "x"}}));
  auto found = find_archived_installer(folder.path());
  ASSERT_FALSE(found);
  EXPECT_EQ(found.message(), "binary for the current target not found in the archive");
}

TEST_F(ZipExtraction, AnEmptyArchiveHoldsNoInstaller) {
  // Unpacking nothing is a success; the failure appears only when the installer is looked for.
  auto extracted = extract({});
  ASSERT_TRUE(extracted) << extracted.message();
  auto found = find_archived_installer(folder.path());
  ASSERT_FALSE(found);
  EXPECT_EQ(found.message(), kBinaryNotInArchive);
}

}  // namespace
}  // namespace vantorelle::framework::updater
