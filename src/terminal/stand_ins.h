// Stand-ins for the calls the terminal device makes that a system may lack:
// pipe2 (not on macOS) and tiparm (not in ncurses before 5.8, as macOS has
// it). The build puts this header before every file of the device, and
// only where one of them is missing (or in the portable build): each name
// the system lacks then means our stand-in, declared here with C linkage so
// that a curses header which does declare it declares the same function.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#if !SUDBINKA_HAVE_PIPE2
extern "C" int sudbinka_pipe2(int fds[2], int flags);
#define pipe2 sudbinka_pipe2
#endif

#if !SUDBINKA_HAVE_TIPARM
extern "C" char* sudbinka_tiparm(const char* capability, ...);
#define tiparm sudbinka_tiparm
#endif
