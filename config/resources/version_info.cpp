/*
 * Fills in the program's version block and offers two ways to read it: the name of its string
 * table and the value stored under a key.
 */
#include "config/resources/version_info.h"

namespace vantorelle::config {

VersionInfo built_in_version_info() {
  VersionInfo info;
  info.file_version = {0, 2, 51, 0};
  info.product_version = {0, 2, 51, 0};
  info.file_flags_mask = 0x3F;  // VS_FFI_FILEFLAGSMASK
  info.file_flags = 0;
  info.file_os = kFileOsNtWindows32;
  info.file_type = kFileTypeApplication;
  info.file_subtype = 0;
  info.language = kLanguageNeutral;
  info.code_page = kCodePageUnicode;
  info.strings = {
      {"CompanyName", "kestrimo"},   {"FileDescription", "Vantorelle"}, {"FileVersion", "0.2.51"},
      {"ProductName", "Vantorelle"}, {"ProductVersion", "0.2.51"},
  };
  return info;
}

std::string string_table_name(const VersionInfo& info) {
  constexpr char kHex[] = "0123456789abcdef";
  // The language takes the upper 16 bits and the code page the lower. Language 0 with code page
  // 1200 (0x04B0) gives 0x000004B0.
  const std::uint32_t both = (static_cast<std::uint32_t>(info.language) << 16) | info.code_page;
  std::string name(8, '0');
  // Digits are written from the right, lowest four bits first, so leading zeros are kept and the
  // name is always 8 characters long.
  for (int i = 0; i < 8; ++i)
    name[static_cast<std::size_t>(7 - i)] = kHex[(both >> (4 * i)) & 0xF];
  return name;
}

std::string_view version_string(const VersionInfo& info, std::string_view key) {
  for (const VersionString& entry : info.strings) {
    if (entry.key == key)
      return entry.value;
  }
  return {};
}

}  // namespace vantorelle::config
