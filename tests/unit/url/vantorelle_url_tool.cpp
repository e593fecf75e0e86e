// vantorelle-url: reads JSON lines {"input":...,"base":...} (base optional) on standard input and
// writes for each one JSON line with the members of the web's URL interface, or {"failure":true}.
// The differential test feeds it the same lines as Node's URL.

#include <iostream>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "support/url/url.h"

namespace {

using vantorelle::support::Result;
using vantorelle::support::url::Url;

nlohmann::ordered_json describe(const Url& url) {
  const std::optional<std::string> host = url.host();
  const std::optional<std::uint16_t> port = url.port();
  const std::string port_text = port ? std::to_string(*port) : std::string();
  const std::string query = url.query().value_or("");
  const std::string fragment = url.fragment().value_or("");
  nlohmann::ordered_json out;
  out["href"] = url.href();
  out["origin"] = url.origin().serialize();
  out["protocol"] = url.scheme() + ":";
  out["username"] = url.username();
  out["password"] = url.password();
  // The port is joined on only when there is a host; the parser leaves it empty for a scheme's
  // default.
  out["host"] = host ? *host + (port ? ":" + port_text : std::string()) : std::string();
  out["hostname"] = host.value_or("");
  out["port"] = port_text;
  out["pathname"] = url.path();
  // A missing query and an empty one both give an empty string, without a lone "?"; the hash below
  // follows the same rule.
  out["search"] = query.empty() ? std::string() : "?" + query;
  out["hash"] = fragment.empty() ? std::string() : "#" + fragment;
  return out;
}

nlohmann::ordered_json answer(const std::string& line) {
  const nlohmann::json failure = {{"failure", true}};
  // With exceptions turned off, malformed JSON yields a discarded value, which is not an object.
  // The checks below must keep their order, since a const lookup needs the key to exist.
  const nlohmann::json request = nlohmann::json::parse(line, nullptr, false);
  if (!request.is_object() || !request.contains("input") || !request["input"].is_string()) {
    return {{"failure", true}, {"error", "not a request line"}};
  }
  const std::string input = request["input"].get<std::string>();
  // A base that is not a string, such as null, is treated as absent.
  if (request.contains("base") && request["base"].is_string()) {
    const Result<Url> base = Url::parse(request["base"].get<std::string>());
    // A bad base fails the request even if the input is an absolute URL.
    if (!base)
      return {{"failure", true}};
    const Result<Url> url = Url::parse(input, *base);
    if (!url)
      return {{"failure", true}};
    return describe(*url);
  }
  const Result<Url> url = Url::parse(input);
  if (!url)
    return {{"failure", true}};
  return describe(*url);
}

}  // namespace

int main() {
  std::ios::sync_with_stdio(false);
  std::string line;
  // Even an empty line gets an answer, so output lines stay matched to input lines.
  while (std::getline(std::cin, line)) {
    // Indent -1 keeps each answer on one line, and the replace handler writes U+FFFD for invalid
    // UTF-8 where dump would otherwise throw.
    std::cout << answer(line).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
              << '\n';
  }
  return 0;
}
