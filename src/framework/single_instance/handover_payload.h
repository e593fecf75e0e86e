#pragma once
// The payload of a hand-over: what a second start tells the running copy.
//
// Kind 1543 (what this program sends): the working directory, then for each command-line item, the
// program first, one NUL byte and the item; no NUL at the end. Kind 1542: the bytes up to the first
// NUL, fields separated by "|". Either is decoded as UTF-8 with every ill-formed sequence replaced
// by U+FFFD; the first field is the working directory, the rest the argument list. Other kinds
// carry nothing.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantorelle::framework::single_instance {

inline constexpr std::uint64_t kind_nul_separated = 1543;
inline constexpr std::uint64_t kind_bar_separated = 1542;

struct SecondStart {
  std::string cwd;
  std::vector<std::string> args;
};

// Kind 1543's payload; the directory and items are made valid UTF-8 first.
std::string build_handover_payload(std::string_view cwd,
                                   const std::vector<std::string>& command_line);

// Nothing for a kind that carries no second start.
std::optional<SecondStart> parse_handover(std::uint64_t kind, std::string_view payload);

}  // namespace vantorelle::framework::single_instance
