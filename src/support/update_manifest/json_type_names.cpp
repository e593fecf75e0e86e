/*
 * Puts a JSON value into the short phrase used in error messages, chosen by its stored type.
 * Numbers, booleans and strings show their content, arrays and objects only their kind, so their
 * size does not affect the message.
 */
#include "support/update_manifest/json_type_names.h"

namespace vantorelle::support::update_manifest {

std::string describe_json_value(const nlohmann::json& value) {
  using Type = nlohmann::json::value_t;
  switch (value.type()) {
    case Type::null:
      return "null";
    case Type::boolean:
      return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case Type::number_integer:
      return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case Type::number_unsigned:
      return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case Type::number_float:
      return "floating point `" + value.dump() + "`";
    case Type::string:
      // Invalid UTF-8 is replaced here, since dump's default handler would throw while the message
      // is being built.
      return "string " + value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    case Type::array:
      return "sequence";
    case Type::object:
      return "map";
    case Type::binary:
      return "byte array";
    case Type::discarded:
      break;
  }
  return "unknown value";
}

}  // namespace vantorelle::support::update_manifest
