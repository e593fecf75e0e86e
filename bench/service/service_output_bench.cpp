// Throughput of reading service output: LineReader + parse_service_line over a generated stream of
// service lines, against Node's readline + JSON.parse over the same file. Prints both rates and
// their ratio. Usage: service_output_bench [line count]

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "platform/line_reader.h"
#include "platform/process.h"
#include "support/json/service_line.h"

namespace {

using vantorelle::platform::LineReader;
using vantorelle::platform::PipeEnd;

// A mix like a real service's output: mostly status echoes and requests, some long lines, some
// lines that are not JSON, CR LF endings now and then.
void write_stream(const std::filesystem::path& file, std::size_t lines) {
  // Binary mode leaves the line endings as written below. The stream closes when the function
  // returns, so main takes the file's size only after everything has been flushed.
  std::ofstream out(file, std::ios::binary);
  const std::string long_text(2000, 'x');
  for (std::size_t i = 0; i < lines; ++i) {
    // Eight consecutive lines hold six JSON objects, one line of plain text and one array, so
    // 1,000,000 lines carry 750,000 objects.
    switch (i % 8) {
      case 0:
        out << R"({"url":"http://127.0.0.1:)" << 40000 + i % 1000 << "/\"}\n";
        break;
      case 1:
        out << R"({"update":"check"})"
            << "\r\n";
        break;
      case 2:
        out << R"(  {"update":{"phase":"downloading","percent":)" << i % 100 << "}}  \n";
        break;
      case 3:
        out << "server listening, request " << i << " served in 3 ms\n";
        break;
      case 4:
        out << R"({"event":"log","fields":{"a":[1,2,3,{"b":null}],"c":"caf\u00e9 )" << i
            << R"("},"ok":true})"
            << "\n";
        break;
      case 5:
        out << R"({"update":{"error":"boom \"quoted\"","phase":"error"}})"
            << "\n";
        break;
      case 6:
        out << R"({"note":")" << long_text << "\"}\n";
        break;
      default:
        out << "[1,2,3]\n";
        break;
    }
  }
}

struct Measure {
  std::size_t lines = 0;
  std::size_t objects = 0;
  double seconds = 0;
};

// The time taken covers opening the file as well as splitting it into lines and parsing them.
Measure run_ours(const std::filesystem::path& file) {
  const auto started = std::chrono::steady_clock::now();
  Measure measure;
  LineReader reader(PipeEnd(::open(file.c_str(), O_RDONLY | O_CLOEXEC)));
  while (auto line = reader.next()) {
    ++measure.lines;
    // A line that is not valid UTF-8 ends the run after it has been counted. The generated stream
    // is ASCII, so here the loop runs to the end of the file.
    if (!line->valid_utf8)
      break;
    auto value = vantorelle::support::json::parse_service_line(line->bytes);
    if (value && value->is_object())
      ++measure.objects;
  }
  measure.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  return measure;
}

// Node runs as a child process and hands back its result as one JSON line. The seconds are the
// script's own figure; nothing is timed on this side.
Measure run_node(const std::filesystem::path& file) {
  auto launched = vantorelle::platform::launch_process(
      "node", {"--no-warnings", VANTORELLE_NODE_READLINE_SCRIPT, file.string()});
  if (!launched.ok()) {
    std::cerr << "could not start node: " << launched.message() << '\n';
    std::exit(1);
  }
  LineReader output(std::move(launched->stdout_read));
  // The line is read before the wait, because a child blocked on a full pipe would never exit. The
  // wait's result is dropped: a missing or unusable line is what counts as failure.
  auto line = output.next();
  (void)launched->process.wait();
  auto value = line ? vantorelle::support::json::parse_service_line(line->bytes) : std::nullopt;
  if (!value || !value->is_object()) {
    std::cerr << "node gave no result\n";
    std::exit(1);
  }
  // The values must follow the order of Measure's fields.
  return Measure{(*value)["lines"].get<std::size_t>(), (*value)["objects"].get<std::size_t>(),
                 (*value)["seconds"].get<double>()};
}

// MB are decimal: 100,000,000 bytes in 0.5 s print as 200.0 MB/s.
void report(const char* name, const Measure& measure, std::uintmax_t bytes) {
  std::printf("%-28s %9zu lines %9zu objects %8.3f s %8.1f MB/s\n", name, measure.lines,
              measure.objects, measure.seconds, static_cast<double>(bytes) / 1e6 / measure.seconds);
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t lines = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1'000'000;
  // The process id in the name keeps benchmarks running at the same time from overwriting each
  // other's stream.
  const auto file = std::filesystem::temp_directory_path() /
                    ("vantorelle-service-bench-" + std::to_string(::getpid()) + ".txt");
  write_stream(file, lines);
  const auto bytes = std::filesystem::file_size(file);
  std::printf("stream: %zu lines, %.1f MB\n", lines, static_cast<double>(bytes) / 1e6);

  (void)run_ours(file);  // warm the page cache for both
  const auto ours = run_ours(file);
  const auto node = run_node(file);
  std::filesystem::remove(file);

  report("LineReader + parse_service_line", ours, bytes);
  report("node readline + JSON.parse", node, bytes);
  if (ours.objects != node.objects)
    std::printf(
        "note: object counts differ (ours trims Unicode white space, JSON.parse does not)\n");
  // Both read the same bytes, so this is also the ratio of their rates: 3.0 s against 1.5 s prints
  // 2.00, and above 1 ours is the faster.
  std::printf("ratio (node time / our time): %.2f\n", node.seconds / ours.seconds);
  return 0;
}
