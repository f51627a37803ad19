#pragma once
// UUCP lock files (/run/lock/LCK..ttyUSB0), the convention by which serial programs that do not use
// flock (minicom, for one) see that a port is taken. The file holds the owner's pid as ten
// characters right-aligned and a new-line.
//
// Name rule: the device's real path (symbolic links resolved, so every alias of a device locks the
// same file) without its leading "/dev/", every further "/" replaced by "_": /dev/ttyUSB0 ->
// LCK..ttyUSB0, /dev/pts/7 -> LCK..pts_7. A path outside /dev drops only its leading "/".

#include <sys/types.h>
#include <optional>
#include <string>
#include <string_view>

#include "platform/sys_calls.h"

namespace tarvo::platform {

/// "LCK..pts_7" for "/dev/pts/7" (the path must already be resolved).
std::string UucpLockName(std::string_view device_path);

/// Folders tried in order; the first one in which the lock can be written is used.
inline constexpr const char* kLockFolders[] = {"/run/lock", "/var/lock"};

class UucpLock {
 public:
  explicit UucpLock(SysCalls& sys) : sys_(sys) {}
  ~UucpLock() { Release(); }
  UucpLock(const UucpLock&) = delete;
  UucpLock& operator=(const UucpLock&) = delete;

  enum class Result { kLocked, kNoLockFolder, kHeld };

  /// Creates the lock file for `device_path` (resolved), taking over one left by a process that no
  /// longer exists. kHeld sets *holder to the pid of the live owner. kNoLockFolder when no lock
  /// folder is writable: the port is then protected by flock and TIOCEXCL alone.
  Result Acquire(const std::string& device_path, pid_t* holder);

  /// Removes the lock file this object created, if any.
  void Release();

 private:
  /// kLocked, kHeld, or kNoLockFolder when this folder cannot take it.
  Result TryFolder(const std::string& lock_path, pid_t* holder);

  SysCalls& sys_;
  std::string path_;  // the lock file we own; empty when none
};

}  // namespace tarvo::platform
