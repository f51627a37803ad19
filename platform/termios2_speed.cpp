// Deliberately not including <termios.h>: <asm/termbits.h> declares struct termios2 and BOTHER,
// whose names collide with glibc's termios declarations.
#include "platform/termios2_speed.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace tarvo::platform {

int SetTermios2Speed(int fd, uint32_t speed) {
  termios2 settings{};
  if (::ioctl(fd, TCGETS2, &settings) != 0) {
    return -1;
  }
  // BOTHER in both the output and the input field: the speed numbers are taken literally.
  settings.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
  settings.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
  settings.c_ispeed = speed;
  settings.c_ospeed = speed;
  return ::ioctl(fd, TCSETS2, &settings);
}

int GetTermios2Speed(int fd, uint32_t* speed) {
  termios2 settings{};
  if (::ioctl(fd, TCGETS2, &settings) != 0) {
    return -1;
  }
  *speed = settings.c_ospeed;
  return 0;
}

}  // namespace tarvo::platform
