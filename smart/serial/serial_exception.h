#pragma once
// CSerialException: how the control panel's serial port reports every failure. It carries the
// system error code and a message that names the device and the reason, worded as the workbench
// words its serial errors.

#include <stdexcept>
#include <string>

#include "platform/serial_status.h"

namespace tarvo::smart {

class CSerialException : public std::runtime_error {
 public:
  CSerialException(int error, const std::string& message)
      : std::runtime_error(message), error_(error) {}
  explicit CSerialException(const platform::SerialStatus& status)
      : CSerialException(status.error, status.message) {}

  /// The errno value of the failed call.
  int error() const { return error_; }
  /// The message for the user; empty only when the system had no words for the error.
  std::string ErrorText() const { return what(); }

 private:
  int error_;
};

}  // namespace tarvo::smart
