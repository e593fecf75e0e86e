#pragma once
// Unpredictable bytes from the operating system, for secrets such as per-process keys.

#include <cstddef>
#include <cstdint>
#include <span>

#include "support/core/result.h"

namespace vantorelle::platform {

/// Fills `out` with bytes from the system's cryptographic random source. Fails with the system's
/// error text when the source cannot be read; never gives fewer bytes than asked for.
support::Result<void> fill_random_bytes(std::span<std::uint8_t> out);

}  // namespace vantorelle::platform
