#pragma once
// The program's entry and the assembly of the application.

namespace vantorelle::shell {

// The program's main function: calls `run`, which hands the main thread to the event loop for good.
int program_main();

// Assembles the application on the main thread and runs its event loop; does not return.
void run();

// The line written when building the startup context failed.
inline constexpr const char* startup_context_failed_line =
    "The desktop framework's generated startup context failed during creation.";

inline constexpr const char* build_failed_message =
    "error while building the Vantorelle desktop shell";

}  // namespace vantorelle::shell
