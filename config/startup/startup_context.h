#pragma once
// Building the startup context: once per process, on a thread of its own, before the application
// exists.

#include <memory>
#include <optional>

#include "framework/assets.h"
#include "framework/context.h"

namespace vantorelle::config {

// Builds the whole context into `place`. It takes over `assets`, the built-in page table.
void build_startup_context(std::optional<framework::StartupContext>& place,
                           std::unique_ptr<framework::Assets> assets);

// The body of the context-creation thread: builds the context and does nothing else.
void context_thread_main(std::optional<framework::StartupContext>& place,
                         std::unique_ptr<framework::Assets> assets);

}  // namespace vantorelle::config
