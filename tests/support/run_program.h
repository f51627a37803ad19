#pragma once
// Runs a program with arguments and stdin text, and collects its exit code, stdout and stderr.

#include <string>
#include <vector>

namespace tarvo::testing {

struct ProgramResult {
  int exit_code = -1;  // 128 + signal when killed by a signal
  std::string out;
  std::string err;
};

/// Runs `argv[0]` (a path) with the rest as its arguments. `timeout_ms` kills it when exceeded.
ProgramResult RunProgram(const std::vector<std::string>& argv, const std::string& input = "",
                         int timeout_ms = 30000);

}  // namespace tarvo::testing
