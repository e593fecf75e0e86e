/*
 * Translates errno values into the Windows shell's codes and those codes into message texts. The
 * mapping is not one-to-one: EPERM becomes 5, and 5 comes back as EACCES, so a message can name a
 * close relative of the first error.
 */
#include "platform/posix/launch_result_codes.h"

#include <cerrno>
#include <string>

#include "platform/installer_launch.h"
#include "platform/posix/errno_text.h"

namespace vantorelle::platform {
namespace posix {
namespace {

// The Windows error codes the shell passes through.
constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kAccessDenied = 5;
constexpr int kNotEnoughMemory = 8;
constexpr int kBadFormat = 11;
constexpr int kSharingViolation = 26;
constexpr int kOutOfResources = 0;

}  // namespace

int launch_result_code(int errno_value) {
  switch (errno_value) {
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kPathNotFound;
    case EACCES:
    case EPERM:
      return kAccessDenied;
    case ENOMEM:
    case E2BIG:
      return kNotEnoughMemory;
    case ENOEXEC:
    case ELIBBAD:
    case EINVAL:
    case EISDIR:
      // execve's answers for a file, or its interpreter, that is no runnable program.
      return kBadFormat;
    // `errno_for_launch_result()` has no errno for 26, so its text comes from the switch in
    // `installer_launch_error_message()`.
    case ETXTBSY:
      return kSharingViolation;
    default:
      return kOutOfResources;
  }
}

int errno_for_launch_result(int code) {
  switch (code) {
    case kFileNotFound:
      return ENOENT;
    case kPathNotFound:
      return ENOTDIR;
    case kAccessDenied:
      return EACCES;
    case kNotEnoughMemory:
      return ENOMEM;
    case kBadFormat:
      return ENOEXEC;
    // 0 means "no errno stands for this code" and sends the caller to its own texts; code 0 ends
    // up here too.
    default:
      return 0;
  }
}

}  // namespace posix

std::string installer_launch_error_message(int code) {
  // The five codes with an errno get the system's own text; the switch below covers the rest.
  if (const int errno_value = posix::errno_for_launch_result(code); errno_value != 0)
    return posix::errno_text(errno_value);
  switch (code) {
    case 0:
      return "the system is out of memory or resources";
    case 26:
      return "a sharing violation occurred";
    case 27:
    case 31:
      return "no application is associated with the installer";
    case 28:
    case 29:
    case 30:
      return "the DDE transaction failed";
    case 32:
      return "the specified DLL was not found";
    default:
      return "ShellExecuteW failed with code " + std::to_string(code);
  }
}

}  // namespace vantorelle::platform
