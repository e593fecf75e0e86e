#pragma once
// A second start of the program brings the running copy's window to the front.

#include <string>
#include <vector>

#include "framework/application_handle.h"

namespace vantorelle::shell {

// The single-instance callback: what the second start passed is ignored; the window comes forward.
void on_second_instance(const framework::ApplicationHandle& handle, std::vector<std::string> args,
                        std::string cwd);

// Un-minimises, shows and focuses the window "main"; nothing when it does not exist (yet).
void focus_main_window(const framework::ApplicationHandle& handle);

}  // namespace vantorelle::shell
