#pragma once
// How the updater stops the local service before it installs: the shell registers its
// `stop_service` here, so the updater needs nothing of the shell's internals.

#include <functional>

#include "framework/application_handle.h"

namespace vantorelle::updater {

struct ServiceStop {
  std::function<void(const framework::ApplicationHandle&)> stop_service;
};

}  // namespace vantorelle::updater
