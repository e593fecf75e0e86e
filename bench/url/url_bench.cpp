// Parse throughput of the URL library over a corpus of JSON request lines (the differential test's
// format). Prints one JSON line: {"parses":N,"seconds":S,"per_second":R}. See README.md.

#include <chrono>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/url/url.h"

namespace {

using vantorelle::support::url::Url;

struct Request {
  std::string input;
  std::optional<std::string> base;
};

std::vector<Request> read_corpus(const char* path) {
  std::vector<Request> requests;
  std::ifstream file(path);
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#')
      continue;
    const nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
    if (!j.is_object() || !j.contains("input"))
      continue;
    Request r{j["input"].get<std::string>(), std::nullopt};
    if (j.contains("base"))
      r.base = j["base"].get<std::string>();
    requests.push_back(std::move(r));
  }
  return requests;
}

// Parses each request as Node's `new URL(input, base)` does: the base text first, then the input.
std::size_t parse_all(const std::vector<Request>& requests) {
  std::size_t ok = 0;
  for (const Request& r : requests) {
    if (r.base) {
      const auto base = Url::parse(*r.base);
      if (base.ok() && Url::parse(r.input, *base).ok())
        ++ok;
    } else if (Url::parse(r.input).ok()) {
      ++ok;
    }
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: url_bench <corpus.jsonl> [seconds]\n";
    return 2;
  }
  const std::vector<Request> requests = read_corpus(argv[1]);
  if (requests.empty()) {
    std::cerr << "url_bench: no requests in " << argv[1] << "\n";
    return 1;
  }
  const double budget = argc > 2 ? std::stod(argv[2]) : 2.0;
  using Clock = std::chrono::steady_clock;
  std::size_t sink = parse_all(requests);  // warm-up
  std::size_t parses = 0;
  const auto start = Clock::now();
  double seconds = 0;
  while (seconds < budget) {
    sink += parse_all(requests);
    parses += requests.size();
    seconds = std::chrono::duration<double>(Clock::now() - start).count();
  }
  nlohmann::json out = {{"parses", parses},
                        {"seconds", seconds},
                        {"per_second", static_cast<double>(parses) / seconds},
                        {"accepted", sink}};
  std::cout << out.dump() << "\n";
  return 0;
}
