#pragma once
// Hints about how the program will use its memory. Only hints: nothing here fails.

#include <cstddef>

namespace vantorelle::platform {

// A large buffer about to be filled front to back (a downloaded package): backs it with large
// pages where the system offers them, so that it faults in a few hundred times rather than once
// per small page. Best applied before the buffer is first written.
void advise_large_buffer(void* data, std::size_t size);

}  // namespace vantorelle::platform
