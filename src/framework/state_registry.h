#pragma once
// Managed state: one value per type, registered once and looked up by type from any thread. Values
// live until the process ends, so references handed out stay valid.

#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <unordered_map>

#include "support/core/fault.h"

namespace vantorelle::framework {

std::string readable_type_name(const std::type_info& type);

class StateRegistry {
 public:
  // Registers `value` under its type. A type registered twice is a fatal error.
  template <class T>
  void manage(T value) {
    insert(typeid(T), std::make_shared<T>(std::move(value)));
  }

  // The value registered under T. A type that was never registered is a fatal error of the caller.
  // Registers a T made in place from `args`.
  template <class T, class... Args>
  void emplace(Args&&... args) {
    insert(typeid(T), std::make_shared<T>(std::forward<Args>(args)...));
  }

  template <class T>
  T& get() const {
    return *static_cast<T*>(find(typeid(T)));
  }

  template <class T>
  bool has() const {
    return try_find(typeid(T)) != nullptr;
  }

 private:
  void insert(const std::type_info& type, std::shared_ptr<void> value);
  void* find(const std::type_info& type) const;
  void* try_find(const std::type_info& type) const;

  mutable std::mutex mutex_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> values_;
};

}  // namespace vantorelle::framework
