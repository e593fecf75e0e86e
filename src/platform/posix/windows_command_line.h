#pragma once
// How a Windows program splits the parameter part of its command line into arguments, so that an
// installer opened here receives the arguments that quoting meant for the Windows one.

#include <string>
#include <string_view>
#include <vector>

namespace vantorelle::platform::posix {

/// Splits `parameters` by the rules of CommandLineToArgvW for every argument after the program
/// name: blanks and tabs outside quotation marks separate arguments; 2n backslashes before a
/// quotation mark give n backslashes and the mark opens or closes a quoted part; 2n+1 backslashes
/// before one give n backslashes and a literal mark; other backslashes are literal; inside a
/// quoted part two quotation marks give one literal mark and the part goes on. A quoted part that
/// is empty still makes an argument.
std::vector<std::string> split_windows_parameters(std::string_view parameters);

}  // namespace vantorelle::platform::posix
