#pragma once
// The process tests start this same test binary as their child; the environment variable
// kChildModeVariable picks what the child does instead of running the tests.

namespace vantorelle::platform::testing {

inline constexpr const char* kChildModeVariable = "VANTORELLE_TEST_CHILD";

// Modes:
//   "echo"   writes each argument after its own name followed by a NUL byte, then a line feed; then
//            copies every line of its input as "in: <line>"; writes "to stderr" on its error
//            stream; exits with 0 at the end of its input.
//   "facts"  writes lines "pid=", "pgid=", "sid=", "cwd=", "value=" (of VANTORELLE_TEST_VALUE),
//            "fds=" (its open descriptors), "streams=" (the kinds of 0, 1 and 2) and "sigpipe="
//            (default or changed), then exits with 0.
//   "exit"   exits with the code in VANTORELLE_TEST_EXIT_CODE.
//   "hold"   reads its input until it ends, then exits with 0.
//   "sigterm" ends itself with SIGTERM.

}  // namespace vantorelle::platform::testing
