/*
 * Parses JSON through nlohmann's SAX interface and builds the value itself, so that a repeated key
 * is seen before its new value overwrites the old one. The parser calls the handlers in text
 * order; scalars and containers alike go through place, and a stack of the open containers tells
 * where the next value belongs. A handler that returns false stops the parse and leaves its reason
 * in error_, which parse_json_document turns into the result.
 */
#include "support/update_manifest/json_document.h"

#include <vector>

namespace vantorelle::support::update_manifest {
namespace {

using nlohmann::json;

// Builds the value as nlohmann's DOM parser does, but sees every key of every object.
class DocumentBuilder final : public nlohmann::json_sax<json> {
 public:
  explicit DocumentBuilder(JsonDocument& out) : out_(out) {}

  bool null() override { return put(nullptr); }
  bool boolean(bool v) override { return put(v); }
  bool number_integer(number_integer_t v) override { return put(v); }
  bool number_unsigned(number_unsigned_t v) override { return put(v); }
  bool number_float(number_float_t v, const string_t&) override { return put(v); }
  bool string(string_t& v) override { return put(std::move(v)); }
  bool binary(binary_t& v) override { return put(json::binary(std::move(v))); }

  bool start_object(std::size_t) override { return open(json::object()); }
  bool key(string_t& k) override {
    json& object = *stack_.back();
    // The parse goes on after a repeat: {"a":1,"a":2} ends with the value 2 and duplicate_key set
    // to a.
    if (object.contains(k) && !out_.duplicate_key)
      out_.duplicate_key = k;
    pending_key_ = std::move(k);
    return true;
  }
  bool end_object() override {
    stack_.pop_back();
    return true;
  }
  bool start_array(std::size_t) override { return open(json::array()); }
  bool end_array() override {
    stack_.pop_back();
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
    error_ = e.what();
    return false;
  }

  const std::optional<std::string>& error() const { return error_; }

 private:
  // Places a value where the parser is: the root, the next element of an array or the member of the
  // last key.
  json* place(json&& v) {
    if (stack_.empty()) {
      out_.value = std::move(v);
      return &out_.value;
    }
    json& parent = *stack_.back();
    if (parent.is_array()) {
      parent.push_back(std::move(v));
      return &parent.back();
    }
    json& slot = parent[pending_key_];
    slot = std::move(v);
    return &slot;
  }

  bool put(json&& v) {
    place(std::move(v));
    return true;
  }

  bool open(json&& container) {
    // Checked before the container is placed: 128 open levels are accepted and the 129th stops the
    // parse.
    if (stack_.size() >= kMaxJsonDepth) {
      error_ = "JSON nests deeper than " + std::to_string(kMaxJsonDepth) + " levels";
      return false;
    }
    stack_.push_back(place(std::move(container)));
    return true;
  }

  JsonDocument& out_;
  // Points into out_.value, outermost container first. The pointers stay valid because only the
  // innermost container grows: adding to an array may move its elements, but those are already
  // closed and off the stack.
  std::vector<json*> stack_;
  std::string pending_key_;
  std::optional<std::string> error_;
};

}  // namespace

Result<JsonDocument> parse_json_document(std::string_view text) {
  JsonDocument doc;
  DocumentBuilder builder(doc);
  bool ok = false;
  try {
    ok = json::sax_parse(text.begin(), text.end(), &builder);
  } catch (const std::exception& e) {
    return make_error(e.what());
  }
  if (!ok)
    return make_error(builder.error().value_or("invalid JSON"));
  return doc;
}

}  // namespace vantorelle::support::update_manifest
