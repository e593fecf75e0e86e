#pragma once
// Opening an installer the way the Windows shell's "open" verb starts a program with a parameter
// string, and the shell's result codes.

#include <filesystem>
#include <string>
#include <string_view>

namespace vantorelle::platform {

/// The result a successful open gives. Like the Windows shell's, every result above 32 means the
/// program was started; 32 and below are the shell's error codes.
inline constexpr int kInstallerStarted = 42;

/// Starts `program` with `parameters`, a command-line text that is split into arguments by the
/// rules a Windows program applies to its own command line, so quoting made for an installer
/// arrives as meant. A program named without a folder is searched like a service program. The
/// program runs in a session of its own, with no descriptor of this process but the standard
/// three and default signal handling; nothing waits for it. A file that is not a native
/// executable is run by /bin/sh. Gives kInstallerStarted once the program runs, or the shell's
/// error code for why it could not start.
int open_installer(const std::filesystem::path& program, std::string_view parameters);

/// The message for an error code of the Windows shell's open: the fixed texts, the system's own
/// message for the codes that are system errors, and "ShellExecuteW failed with code N" for the
/// rest.
std::string installer_launch_error_message(int code);

}  // namespace vantorelle::platform
