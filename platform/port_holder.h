#pragma once
// Who holds a serial device: named in the "busy" message so the user knows which program to close.

#include <sys/types.h>
#include <optional>
#include <string>
#include <string_view>

#include "platform/sys_calls.h"

namespace tarvo::platform {

/// A pid written as text (a lock file, a /proc entry); nullopt unless it is a positive decimal
/// number with optional blanks around it.
std::optional<pid_t> ParsePid(std::string_view text);

/// True while process `pid` exists (also when it belongs to another user).
bool ProcessExists(SysCalls& sys, pid_t pid);

/// "minicom (pid 1234)" for a live process, or "pid 1234" when its name cannot be read.
std::string DescribeProcess(SysCalls& sys, pid_t pid);

/// The process that has `device_path` (resolved) open, found by scanning /proc/<pid>/fd; one whose
/// descriptor holds the flock wins over one that merely has it open. nullopt when none is visible
/// (without root, other users' processes are hidden).
std::optional<pid_t> FindProcessWithDeviceOpen(SysCalls& sys, const std::string& device_path);

/// Who holds `device_path` (resolved): the live owner named in its UUCP lock file, else the
/// process found by FindProcessWithDeviceOpen, described by DescribeProcess; empty when unknown.
std::string DescribeHolder(SysCalls& sys, const std::string& device_path);

}  // namespace tarvo::platform
