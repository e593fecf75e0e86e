#pragma once
// What a second copy does before it ends: find the running copy's socket and hand its start over.

#include <filesystem>

#include "framework/single_instance/instance_names.h"
#include "framework/single_instance/single_instance.h"

namespace vantorelle::framework::single_instance {

// Looks for the socket up to `options.looks` times, waiting `options.look_interval` after each look
// that finds nothing (the last one too), then sends one kind-1543 message within
// `options.exchange_limit`. Never retried; failures only warn.
void hand_over_second_start(const InstanceNames& names, const std::filesystem::path& runtime_dir,
                            const SingleInstanceOptions& options);

}  // namespace vantorelle::framework::single_instance
