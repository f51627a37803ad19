#pragma once
// Any line speed through termios2 and BOTHER. The kernel's termios2 declarations clash with glibc's
// <termios.h>, so they live in termios2_speed.cpp alone and this header uses plain integers.

#include <cstdint>

namespace tarvo::platform {

/// Sets input and output speed of the tty `fd` to `speed` bits per second, leaving the other
/// settings as they are. Returns 0, or -1 with errno set.
int SetTermios2Speed(int fd, uint32_t speed);

/// Reads the output speed the driver runs at into *speed. Returns 0, or -1 with errno set.
int GetTermios2Speed(int fd, uint32_t* speed);

}  // namespace tarvo::platform
