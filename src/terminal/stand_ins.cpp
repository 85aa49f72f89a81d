// The stand-ins of stand_ins.h, built in only where the system lacks a call.
#include <cstdarg>

#include "curses.h"
#if __has_include(<ncursesw/term.h>)
#include <ncursesw/term.h>
#else
#include <term.h>
#endif

#if !SUDBINKA_HAVE_PIPE2
// pipe, then each end's flags: not atomic as pipe2 is, which matters only to
// a process that forks while another thread makes the pipe. The device
// makes its pipe at start, before any child is started.
extern "C" int sudbinka_pipe2(int fds[2], int flags) {
    if (pipe(fds) != 0) return -1;
    for (int i = 0; i < 2; ++i) {
        const bool cloexec_ok = (flags & O_CLOEXEC) == 0 || fcntl(fds[i], F_SETFD, FD_CLOEXEC) == 0;
        const int status = fcntl(fds[i], F_GETFL);
        const bool nonblock_ok = (flags & O_NONBLOCK) == 0 ||
                                 (status >= 0 && fcntl(fds[i], F_SETFL, status | O_NONBLOCK) == 0);
        if (!cloexec_ok || !nonblock_ok) {
            close(fds[0]);
            close(fds[1]);
            return -1;
        }
    }
    return 0;
}
#endif

#if !SUDBINKA_HAVE_TIPARM
// tiparm takes only the numbers a capability uses; tparm takes nine. A
// capability names the ones it uses as %p1 to %p9, so only those are read
// from the arguments (reading more would read past what the caller passed).
extern "C" char* sudbinka_tiparm(const char* capability, ...) {
    int used = 0;
    for (const char* p = capability; p != nullptr && *p != '\0'; ++p) {
        if (p[0] != '%' || p[1] == '\0') continue;
        if (p[1] == 'p' && p[2] >= '1' && p[2] <= '9' && p[2] - '0' > used) used = p[2] - '0';
        ++p;  // past the operator, so that "%%p1" is a literal "%" and "p1"
    }
    long numbers[9] = {};
    va_list arguments;
    va_start(arguments, capability);
    for (int i = 0; i < used; ++i)
        numbers[i] = va_arg(arguments, int);
    va_end(arguments);
    return tparm(const_cast<char*>(capability), numbers[0], numbers[1], numbers[2], numbers[3],
                 numbers[4], numbers[5], numbers[6], numbers[7], numbers[8]);
}
#endif
