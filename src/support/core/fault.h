#pragma once
// The fault model: a fatal error stops the thread that meets it. `fatal` unwinds the thread with a
// ThreadFault; the outermost frame of every thread body (and of every callback the event loop runs
// on the main thread) catches it, writes one report line and ends the thread, or on the main thread
// the process with exit code 101. Guards held while a fault unwinds are poisoned (see guarded.h).

#include <exception>
#include <string>
#include <string_view>

namespace vantorelle::support {

class ThreadFault : public std::exception {
 public:
  explicit ThreadFault(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& message() const { return message_; }

 private:
  std::string message_;
};

// Thrown by stand-in process controls in tests to end a simulated process; fault barriers let it
// pass instead of reporting it. The real process control ends the process and never throws.
struct SimulatedProcessEnd {
  int code;
};

[[noreturn]] inline void fatal(std::string_view message) {
  throw ThreadFault(std::string(message));
}

// The message of a fault caught at a thread's outermost frame, whatever was thrown.
inline std::string fault_message(std::exception_ptr fault) {
  try {
    std::rethrow_exception(fault);
  } catch (const ThreadFault& f) {
    return f.message();
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown fault";
  }
}

}  // namespace vantorelle::support
