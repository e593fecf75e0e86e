/*
 * Keeps one value per C++ type in a map guarded by a mutex, and ends in a fatal error when a type
 * is registered twice or fetched unregistered. The lock covers the map alone: callers use the
 * returned pointer after it is released.
 */
#include "framework/state_registry.h"

#include <cxxabi.h>

#include <cstdlib>

namespace vantorelle::framework {

std::string readable_type_name(const std::type_info& type) {
  int status = 0;
  // The demangler allocates its result with malloc, hence the free below, which also accepts the
  // null of a failed call.
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = (status == 0 && demangled != nullptr) ? demangled : type.name();
  std::free(demangled);
  return name;
}

void StateRegistry::insert(const std::type_info& type, std::shared_ptr<void> value) {
  std::lock_guard lock(mutex_);
  if (!values_.emplace(std::type_index(type), std::move(value)).second) {
    support::fatal("state for type '" + readable_type_name(type) + "' is already being managed");
  }
}

void* StateRegistry::try_find(const std::type_info& type) const {
  std::lock_guard lock(mutex_);
  auto it = values_.find(std::type_index(type));
  return it == values_.end() ? nullptr : it->second.get();
}

void* StateRegistry::find(const std::type_info& type) const {
  void* value = try_find(type);
  if (value == nullptr) {
    support::fatal("state not managed for type '" + readable_type_name(type) +
                   "'; register it with the builder's manage() before using it");
  }
  return value;
}

}  // namespace vantorelle::framework
