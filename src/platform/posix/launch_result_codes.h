#pragma once
// The Windows shell's result codes for a program that could not be opened, as POSIX failures map
// onto them.

namespace vantorelle::platform::posix {

/// The shell's error code for an errno value met while starting a program: 2 (file not found),
/// 3 (path not found), 5 (access denied), 8 (out of memory), 11 (bad format), 26 (sharing
/// violation); 0 (out of memory or resources) for a lack of processes or descriptors and for every
/// errno without a closer counterpart.
int launch_result_code(int errno_value);

/// The errno whose system message stands for one of the system-error codes 2, 3, 5, 8 and 11;
/// 0 for any other code.
int errno_for_launch_result(int code);

}  // namespace vantorelle::platform::posix
