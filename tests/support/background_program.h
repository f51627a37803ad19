#pragma once
// A program that runs beside a test (a server the test talks to), its output kept in a file for
// the failure message, stopped with SIGTERM (then SIGKILL) when the object goes.

#include <sys/types.h>

#include <string>
#include <vector>

namespace tarvo::testing {

class BackgroundProgram {
 public:
  /// Starts `argv[0]` (a path) with stdout and stderr going to `log_path`.
  BackgroundProgram(const std::vector<std::string>& argv, const std::string& log_path);
  ~BackgroundProgram();
  BackgroundProgram(const BackgroundProgram&) = delete;
  BackgroundProgram& operator=(const BackgroundProgram&) = delete;

  bool started() const { return pid_ > 0; }
  /// Still running (not exited, not stopped).
  bool Running();
  /// Ends the program: SIGTERM, up to two seconds, then SIGKILL. Idempotent.
  void Stop();
  /// What the program printed so far.
  std::string Log() const;

 private:
  pid_t pid_ = -1;
  std::string log_path_;
};

}  // namespace tarvo::testing
