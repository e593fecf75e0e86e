#pragma once
// The executable's version block.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vantorelle::config {

struct VersionString {
  std::string_view key;
  std::string_view value;
};

struct VersionInfo {
  std::array<std::uint16_t, 4> file_version{};
  std::array<std::uint16_t, 4> product_version{};
  std::uint32_t file_flags_mask = 0;
  std::uint32_t file_flags = 0;
  std::uint32_t file_os = 0;
  std::uint32_t file_type = 0;
  std::uint32_t file_subtype = 0;
  // The one string table: its language and code page, and its entries.
  std::uint16_t language = 0;
  std::uint16_t code_page = 0;
  std::vector<VersionString> strings;
};

inline constexpr std::uint32_t kFileOsNtWindows32 = 0x00040004;  // VOS_NT_WINDOWS32
inline constexpr std::uint32_t kFileTypeApplication = 1;         // VFT_APP
inline constexpr std::uint16_t kLanguageNeutral = 0x0000;
inline constexpr std::uint16_t kCodePageUnicode = 1200;  // UTF-16

VersionInfo built_in_version_info();

// The string table's block name: language and code page in hexadecimal, e.g. "000004b0".
std::string string_table_name(const VersionInfo& info);

// The value stored under `key`, or an empty view when there is none.
std::string_view version_string(const VersionInfo& info, std::string_view key);

}  // namespace vantorelle::config
