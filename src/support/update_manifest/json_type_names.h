#pragma once
// How a JSON value is named in an invalid-type message: "integer `5`", "string \"x\"", "map".

#include <string>

#include <nlohmann/json.hpp>

namespace vantorelle::support::update_manifest {

std::string describe_json_value(const nlohmann::json& value);

inline std::string invalid_type(const nlohmann::json& found, const std::string& expected) {
  return "invalid type: " + describe_json_value(found) + ", expected " + expected;
}

}  // namespace vantorelle::support::update_manifest
