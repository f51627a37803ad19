#pragma once

#include <string>

namespace tarvo::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;  // a failure the command reported
inline constexpr int kExitUsage = 2;    // the command line or the input was not understood

/// Thrown by a command for input it cannot use (bad hex on stdin, say); main prints it and exits 2.
struct UsageError {
  std::string message;
};

}  // namespace tarvo::cli
