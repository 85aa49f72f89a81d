// Linked into the program in a build with LeakSanitizer (src/app's
// CMakeLists.txt). LeakSanitizer looks for leaks as the program exits: a
// helper it clones attaches to the program with PTRACE_ATTACH, whose SIGSTOP
// holds the program still while the helper reads its memory. A SIGCONT that
// comes before that SIGSTOP is taken discards it, and then the helper waits
// for a stop that never comes while the program spins waiting for the helper,
// for ever. A terminal that goes away sends just that: the shell that led its
// session dies of the hang-up, and as it exits the kernel sends SIGHUP and
// SIGCONT to the terminal's foreground process group, in which the program is
// ending at that very moment. So before the check the program leaves its
// terminal's session: no job-control signal of that terminal reaches it any
// more. The check itself is the sanitizer's own, at the same point and with
// the same options. A program that leads its own process group (a job of an
// interactive shell) cannot leave, and stays as it was.
#include <unistd.h>

#include <cstdlib>

namespace {

void leave_the_terminals_session() {
    setsid();
}

// Exit handlers run in reverse order of registration; the sanitizer's leak
// check was registered as the runtime started, before any constructor of
// the program, so this one runs before it.
const int registered = std::atexit(leave_the_terminals_session);

}  // namespace
