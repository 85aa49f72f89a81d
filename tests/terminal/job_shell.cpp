// A job-control shell in miniature for the stop-and-continue scenario. It
// runs a command in a process group of its own in the terminal's foreground,
// as a shell at a user's prompt does (a process group with no such shell
// around it is not stopped by SIGTSTP at all). When the command stops it
// takes the terminal back and writes the stop signal's status to
// DIR/job.stopped; once DIR/job.go exists it gives the terminal back to the
// command and continues it. Its own status is the command's.
//
//   sudbinka_job_shell DIR COMMAND [ARGUMENT...]
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s DIR COMMAND [ARGUMENT...]\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    // Handing the terminal from one process group to another is done from
    // the background at times; it must not stop this shell.
    signal(SIGTTOU, SIG_IGN);

    const pid_t child = fork();
    if (child < 0) return 2;
    if (child == 0) {
        setpgid(0, 0);
        tcsetpgrp(STDIN_FILENO, getpgrp());
        signal(SIGTTOU, SIG_DFL);
        execvp(argv[2], argv + 2);
        std::perror(argv[2]);
        _exit(127);
    }
    setpgid(child, child);
    tcsetpgrp(STDIN_FILENO, child);

    for (;;) {
        int status = 0;
        if (waitpid(child, &status, WUNTRACED) < 0) return 2;
        if (WIFSTOPPED(status)) {
            tcsetpgrp(STDIN_FILENO, getpgrp());
            const std::string stopped = dir + "/job.stopped";
            const std::string go = dir + "/job.go";
            if (FILE* f = std::fopen(stopped.c_str(), "w")) {
                std::fprintf(f, "%d\n", 128 + WSTOPSIG(status));
                std::fclose(f);
            }
            struct stat st {};
            while (stat(go.c_str(), &st) != 0)
                usleep(20'000);
            unlink(go.c_str());
            unlink(stopped.c_str());
            tcsetpgrp(STDIN_FILENO, child);
            kill(-child, SIGCONT);
            continue;
        }
        tcsetpgrp(STDIN_FILENO, getpgrp());
        if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
        return WEXITSTATUS(status);
    }
}
