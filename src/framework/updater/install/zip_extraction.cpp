/*
 * Unpacks a zip archive held in memory and picks the installer from the resulting folder.
 * Extraction runs in two passes: the first lists and checks all entries, the second creates
 * folders and writes files from that list. A refused entry thus stops the work before the disk is
 * touched. The search for the installer is a separate step that looks at the folder on disk and
 * must follow a successful extraction.
 */
#include "framework/updater/install/zip_extraction.h"

#include <zip.h>

#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "framework/updater/install/archive_entry_path.h"
#include "platform/temp_files.h"

namespace vantorelle::framework::updater {
namespace {

// The zip format's Unix file-type bits, kept in the high half of an entry's external attributes.
constexpr std::uint32_t kUnixTypeMask = 0170000;
constexpr std::uint32_t kUnixSymbolicLink = 0120000;
constexpr std::uint32_t kUnixDirectory = 0040000;

constexpr std::size_t kReadChunk = 64 * 1024;

// Discarding closes the archive without writing anything back, which fits one that is opened
// read-only.
struct ArchiveCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

// The message belongs to the error object, so it is copied before the object is released. The
// caller must not use the error afterwards.
std::string error_text(zip_error_t* error) {
  std::string text = zip_error_strerror(error);
  zip_error_fini(error);
  return text;
}

std::string error_text_for_code(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  return error_text(&error);
}

support::Result<Archive> open_archive(std::span<const std::uint8_t> bytes) {
  zip_error_t error;
  zip_error_init(&error);
  // The zero tells libzip not to free the buffer. It is not copied either, so `bytes` must outlive
  // the archive returned from here.
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (source == nullptr)
    return support::Error{error_text(&error)};
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
  if (archive == nullptr) {
    // A failed open leaves the source with the caller, so it is freed here; after a successful
    // open the archive owns it.
    zip_source_free(source);
    return support::Error{error_text(&error)};
  }
  zip_error_fini(&error);
  return Archive(archive);
}

struct Entry {
  zip_uint64_t index = 0;
  std::filesystem::path relative;
  bool directory = false;
};

// Gives the file-type bits of an entry made on Unix, and 0 when the attributes cannot be read or
// come from another system. For attributes 0xA1FF0000 the shift gives octal 0120777 and the mask
// leaves 0120000, a symbolic link.
std::uint32_t unix_file_type(zip_t* archive, zip_uint64_t index) {
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0 ||
      system != ZIP_OPSYS_UNIX)
    return 0;
  return (attributes >> 16) & kUnixTypeMask;
}

// Every entry with its place in the folder, or why the archive is refused.
support::Result<std::vector<Entry>> list_entries(zip_t* archive) {
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  if (count < 0)
    return support::Error{zip_strerror(archive)};
  std::vector<Entry> entries;
  // The cast is sound because a negative count has already returned as an error.
  for (zip_uint64_t index = 0; index < static_cast<zip_uint64_t>(count); ++index) {
    const char* name = zip_get_name(archive, index, 0);
    if (name == nullptr)
      return support::Error{zip_strerror(archive)};
    auto relative = archive_entry_path(name);
    if (!relative)
      return support::Error{kArchiveEntryOutside};
    const std::uint32_t type = unix_file_type(archive, index);
    if (type == kUnixSymbolicLink)
      return support::Error{kArchiveSymbolicLink};
    const std::string_view text(name);
    // A folder is known by its trailing slash or by its Unix type, since either mark may be the
    // only one present.
    const bool directory = text.back() == '/' || type == kUnixDirectory;
    if (relative->empty() && !directory)
      return support::Error{kArchiveEntryOutside};  // a file that would replace the folder
    entries.push_back(Entry{index, std::move(*relative), directory});
  }
  return entries;
}

// Creates `relative`'s folders below `folder`, one part at a time.
support::Result<void> create_folders(const std::filesystem::path& folder,
                                     const std::filesystem::path& relative) {
  // An empty `relative` has no parts, so the loop does nothing for files that lie directly in the
  // folder.
  std::filesystem::path current = folder;
  for (const auto& part : relative) {
    current /= part;
    if (auto made = platform::create_private_directory(current); !made)
      return made;
  }
  return {};
}

// Reads a whole entry into memory, in chunks of up to 64 KiB; a read of 0 bytes marks its end.
support::Result<std::vector<std::uint8_t>> read_entry(zip_t* archive, zip_uint64_t index) {
  zip_file_t* file = zip_fopen_index(archive, index, 0);
  if (file == nullptr)
    return support::Error{zip_strerror(archive)};
  std::vector<std::uint8_t> content;
  std::vector<std::uint8_t> chunk(kReadChunk);
  while (true) {
    const zip_int64_t got = zip_fread(file, chunk.data(), chunk.size());
    if (got < 0) {
      // The text belongs to the open file, so it is copied before the file is closed.
      std::string text = zip_file_strerror(file);
      zip_fclose(file);
      return support::Error{std::move(text)};
    }
    if (got == 0)
      break;
    content.insert(content.end(), chunk.begin(), chunk.begin() + got);
  }
  // Closing can report an error of its own, so content is returned only after it succeeds.
  if (const int code = zip_fclose(file); code != 0)
    return support::Error{error_text_for_code(code)};
  return content;
}

std::string system_text(const std::error_code& error) {
  return error.message() + " (os error " + std::to_string(error.value()) + ")";
}

}  // namespace

support::Result<void> extract_zip_archive(std::span<const std::uint8_t> bytes,
                                          const std::filesystem::path& folder) {
  auto archive = open_archive(bytes);
  if (!archive)
    return archive.error();
  // Finishing the list before the loop below keeps a bad last entry from leaving earlier ones on
  // disk. A read or write error inside the loop, however, leaves the entries already extracted.
  auto entries = list_entries(archive->get());
  if (!entries)
    return entries.error();
  for (const Entry& entry : *entries) {
    if (entry.directory) {
      if (auto made = create_folders(folder, entry.relative); !made)
        return made;
      continue;
    }
    // An archive need not hold entries for its folders, or may list them after their files, so the
    // parents are created here too.
    if (auto made = create_folders(folder, entry.relative.parent_path()); !made)
      return made;
    auto content = read_entry(archive->get(), entry.index);
    if (!content)
      return content.error();
    if (auto written = platform::write_private_file(folder / entry.relative, *content, true);
        !written)
      return written;
  }
  return {};
}

// Only the part after the last dot counts, and case matters: `setup.exe` gives `exe`, while
// `setup.EXE` gives nothing. A name whose only dot comes first, such as `.exe`, has no extension.
std::optional<InstallerKind> installer_kind_of(const std::filesystem::path& file) {
  const std::string name = file.filename().string();
  const auto dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0)
    return std::nullopt;
  const std::string_view extension = std::string_view(name).substr(dot + 1);
  if (extension == "exe")
    return InstallerKind::Nsis;
  if (extension == "msi")
    return InstallerKind::Msi;
  return std::nullopt;
}

support::Result<ArchivedInstaller> find_archived_installer(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::directory_iterator entries(folder, error);
  if (error)
    return support::Error{system_text(error)};
  // The iterator gives the folder's entries in the order the file system lists them.
  // A failed step ends the iteration and leaves its error behind.
  for (auto it = entries; it != std::filesystem::directory_iterator(); it.increment(error)) {
    if (auto kind = installer_kind_of(it->path()))
      return ArchivedInstaller{it->path(), *kind};
  }
  // A failed step looks like the end of the folder to the loop, so this test keeps it from being
  // reported as a missing installer.
  if (error)
    return support::Error{system_text(error)};
  return support::Error{kBinaryNotInArchive};
}

}  // namespace vantorelle::framework::updater
