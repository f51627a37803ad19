#pragma once
// The outcome of a serial or file operation: an errno value and a message for the user that names
// the device and the reason ("/dev/ttyUSB0: permission denied ...").

#include <string>

namespace tarvo::platform {

struct SerialStatus {
  int error = 0;  // errno; 0 on success
  std::string message;

  bool ok() const { return error == 0; }
  explicit operator bool() const { return ok(); }
  static SerialStatus Ok() { return {}; }
};

}  // namespace tarvo::platform
