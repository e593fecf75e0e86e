#pragma once
// The writing end of the local service's standard input, where the updater writes its status lines.

#include <string_view>

namespace vantorelle::updater {

class ServiceInput {
 public:
  virtual ~ServiceInput() = default;
  // Writes `bytes` whole; false when the write failed (the service is gone, for instance).
  virtual bool write(std::string_view bytes) = 0;
};

}  // namespace vantorelle::updater
