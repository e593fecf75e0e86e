#include "lib/supervisor.h"

#include "lib/core.h"
#include "lib/page_policy.h"
#include "lib/page_url.h"
#include "lib/restart_policy.h"
#include "support/core/fault.h"
#include "support/json/service_line.h"
#include "support/url/url.h"
#include "support/utf8/utf8.h"
#include "updater/service_link.h"

namespace vantorelle::shell {
namespace {

// The folder of the build's sources; "../dist/bin" beside it holds the development service.
constexpr const char* build_source_dir = VANTORELLE_BUILD_SOURCE_DIR;
constexpr const char* runtime_name = "node";  // plus the platform's executable suffix (none here)
constexpr const char* script_name = "vantorelle.cjs";

// Acts on one line of the service's standard output.
void handle_service_line(const framework::ApplicationHandle& app, const std::string& line) {
  std::optional<nlohmann::json> message = support::json::parse_service_line(line);
  if (!message || !message->is_object())
    return;
  if (auto update = message->find("update"); update != message->end() && update->is_string()) {
    updater::handle_service_command(app, update->get<std::string>());
    return;
  }
  auto url = message->find("url");
  if (url == message->end() || !url->is_string())
    return;
  auto parsed = support::url::Url::parse(url->get<std::string>());
  // Only a web address can be the service's page: another scheme (javascript:, data:) would run the
  // service's text inside the built-in page, so it counts as an address that does not parse.
  const bool usable = parsed && (parsed->scheme() == "http" || parsed->scheme() == "https");
  {
    auto page = app.state<PageUrl>().url.lock();
    if (usable) {
      *page = std::move(*parsed);
    } else {
      page->reset();
    }
  }
  show_service_page(app);
}

// Stores the launched service in `Core`, unless `stop_service` ran meanwhile: then the service is
// terminated at once, silently, and false is given.
bool store_service(const framework::ApplicationHandle& app,
                   std::unique_ptr<ServiceProcessHandle>& process) {
  auto core = app.state<Core>().state.lock();
  if (core->stopped) {
    process->terminate();
    (void)process->wait();
    return false;
  }
  core->service = ServiceProcess{std::move(process)};
  return true;
}

bool stop_requested(const framework::ApplicationHandle& app) {
  return app.state<Core>().state.lock()->stopped;
}

enum class RunEnd { Over, Stopped };

// One run: launch, hand the pieces out, read the output to its end, take the process back.
RunEnd run_service_once(const framework::ApplicationHandle& app, ServiceIo& io) {
  ServiceCommandLine command = resolve_service_command(app, io);
  if (stop_requested(app))
    return RunEnd::Stopped;
  auto launched = io.launch(command);
  if (!launched) {
    io.write_diagnostic("vantorelle: could not start " + command.program + " " +
                        command.arguments.at(1) + ": " + launched.message());
    return RunEnd::Over;
  }
  LaunchedService service = std::move(*launched);

  std::shared_ptr<ServiceLineSource> errors = std::move(service.errors);
  if (auto started = io.spawn_thread([&io, errors] { forward_service_stderr(io, *errors); });
      !started) {
    support::fatal("failed to spawn thread: " + started.message());
  }
  if (!store_service(app, service.process))
    return RunEnd::Stopped;
  updater::attach_service(app, std::move(service.input));

  while (std::optional<ServiceLine> line = service.output->next()) {
    if (!line->valid_utf8)
      break;  // as if the output had ended
    handle_service_line(app, line->bytes);
  }
  service.output.reset();

  std::optional<ServiceProcess> ended;
  {
    auto core = app.state<Core>().state.lock();
    ended = std::move(core->service);
    core->service.reset();
  }
  if (!ended)
    return RunEnd::Stopped;  // `stop_service` has it: end silently
  ended->process->terminate();
  std::string outcome = ended->process->wait();
  io.write_diagnostic("vantorelle: the local service stopped unexpectedly (" + outcome + ")");
  return RunEnd::Over;
}

void give_up(const framework::ApplicationHandle& app) {
  if (auto window = app.get_window("main"))
    window->eval(give_up_script);
}

}  // namespace

ServiceCommandLine resolve_service_command(const framework::ApplicationHandle& app, ServiceIo& io) {
  std::string runtime = runtime_name;
  std::filesystem::path script;
  bool installed = false;
  if (auto resources = app.resource_dir()) {
    script = *resources / "bin" / script_name;
    if (io.exists(script)) {
      installed = true;
      std::filesystem::path candidate = *resources / "runtime" / runtime_name;
      if (io.exists(candidate))
        runtime = candidate.string();
    }
  }
  if (!installed) {
    // The development fallback; neither it nor "node" is checked: the launch tells.
    script = std::filesystem::path(build_source_dir) / ".." / "dist" / "bin" / script_name;
    runtime = runtime_name;
  }
  return ServiceCommandLine{
      runtime, {"--no-warnings", script.string(), "app", "--port", "0", "--exit-with-parent"}};
}

void supervise_service(const framework::ApplicationHandle& app) {
  ServiceIo& io = *app.state<ServiceSystem>().io;
  RestartPolicy policy;
  while (true) {
    const auto started = io.now();
    if (run_service_once(app, io) == RunEnd::Stopped)
      return;
    if (!policy.after_run(io.now() - started)) {
      give_up(app);
      return;
    }
    io.sleep(RestartPolicy::pause);
    if (stop_requested(app))
      return;
  }
}

void forward_service_stderr(ServiceIo& io, ServiceLineSource& errors) {
  // Every line is copied, bad bytes replaced: a service whose standard error is no longer read
  // would block for ever once the pipe is full.
  while (std::optional<ServiceLine> line = errors.next()) {
    const std::string text =
        line->valid_utf8 ? line->bytes : support::utf8::replace_invalid(line->bytes);
    io.write_diagnostic("vantorelle-core: " + text);
  }
}

void stop_service(const framework::ApplicationHandle& app) {
  auto core = app.state<Core>().state.lock();
  core->stopped = true;
  if (!core->service)
    return;
  // The lock is held until the service has ended, so the supervisor, finishing its run meanwhile,
  // finds `Core` empty and launches nothing more.
  std::optional<ServiceProcess> service = std::move(core->service);
  core->service.reset();
  service->process->terminate();
  (void)service->process->wait();
}

}  // namespace vantorelle::shell
