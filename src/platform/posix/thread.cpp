/*
 * Runs functions on new threads behind a barrier that turns an escaping exception into a
 * diagnostic line. A detached thread owns its start data and frees it; a joined one borrows it
 * from the stack of the caller, which waits and then reads whether the body completed.
 */
#include "platform/thread.h"

#include <pthread.h>

#include <memory>

#include "platform/diagnostics.h"
#include "platform/posix/errno_text.h"
#include "support/core/fault.h"

namespace vantorelle::platform {
namespace {

struct ThreadStart {
  std::function<void()> body;
  std::string name;
  bool completed = false;
};

void* thread_entry(void* raw) {
  auto* start = static_cast<ThreadStart*>(raw);
  start->completed = run_with_fault_barrier(start->name, start->body);
  return nullptr;
}

void* detached_entry(void* raw) {
  std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(raw));
  run_with_fault_barrier(start->name, start->body);
  return nullptr;
}

}  // namespace

std::string fault_report_line(const std::string& name, const std::string& message) {
  return "vantorelle: thread '" + name + "' failed: " + message;
}

bool run_with_fault_barrier(const std::string& name, const std::function<void()>& body) {
  try {
    body();
    // SimulatedProcessEnd must be caught before the general handler, so that it passes through the
    // barrier unreported.
    return true;
  } catch (const support::SimulatedProcessEnd&) {
    throw;
  } catch (...) {
    write_diagnostic_line(
        fault_report_line(name, support::fault_message(std::current_exception())));
    return false;
  }
}

support::Result<void> spawn_detached(std::function<void()> body) {
  auto start = std::make_unique<ThreadStart>(ThreadStart{std::move(body), "<unnamed>", false});
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  pthread_t thread;
  int rc = pthread_create(&thread, &attr, detached_entry, start.get());
  pthread_attr_destroy(&attr);
  if (rc != 0)
    return support::Error{posix::errno_text(rc)};
  // Released only after creation succeeded; on the error path above, the unique_ptr still frees
  // the data. The new thread may already have deleted it, so start must not be dereferenced from
  // here on.
  start.release();  // the thread owns it now
  return {};
}

// An error means the thread never ran, for instance because the stack size was rejected. A false
// value means it ran and the body threw.
support::Result<bool> run_on_thread_and_join(std::function<void()> body, std::size_t stack_bytes,
                                             std::string name) {
  ThreadStart start{std::move(body), std::move(name), false};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  int rc = pthread_attr_setstacksize(&attr, stack_bytes);
  pthread_t thread;
  if (rc == 0)
    rc = pthread_create(&thread, &attr, thread_entry, &start);
  pthread_attr_destroy(&attr);
  if (rc != 0)
    return support::Error{posix::errno_text(rc)};
  // The join keeps start alive for as long as the thread uses it, and makes the write to completed
  // visible here.
  pthread_join(thread, nullptr);
  return start.completed;
}

}  // namespace vantorelle::platform
