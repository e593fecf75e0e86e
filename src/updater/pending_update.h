#pragma once

#include <cstdint>
#include <vector>

#include "framework/updater/available_update.h"

namespace vantorelle::updater {

// A downloaded and verified release waiting to be installed; its package lives in memory only.
struct PendingUpdate {
  framework::updater::AvailableUpdate release;
  std::vector<std::uint8_t> package;
};

}  // namespace vantorelle::updater
