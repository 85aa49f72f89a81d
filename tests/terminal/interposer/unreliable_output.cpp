// Loaded into the program under test (LD_PRELOAD), this makes its terminal
// a poor one to write to, as a slow link, a full pseudo-terminal or a
// terminal that has just gone makes it: only the writes to standard output,
// and only while it is a terminal, are touched.
//
//   SUDBINKA_SHORT_WRITES=1     every write takes only a few bytes (1 to 13,
//                               in turn), and every fifth is cut short by a
//                               signal before it takes any (EINTR)
//   SUDBINKA_REFUSE_WRITE=FILE  once FILE exists, the next write fails as a
//                               terminal that has gone does (EIO), and FILE
//                               is removed
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>

namespace {

ssize_t write_through(int fd, const void* bytes, std::size_t count) {
    return syscall(SYS_write, fd, bytes, count);
}

bool short_writes() {
    static const bool on = [] {
        const char* v = std::getenv("SUDBINKA_SHORT_WRITES");
        return v != nullptr && *v == '1';
    }();
    return on;
}

const char* refusal_file() {
    static const char* file = std::getenv("SUDBINKA_REFUSE_WRITE");
    return file;
}

}  // namespace

extern "C" ssize_t write(int fd, const void* bytes, std::size_t count) {
    if (fd != STDOUT_FILENO || count == 0 || !isatty(fd)) return write_through(fd, bytes, count);
    const char* refuse = refusal_file();
    if (refuse != nullptr && unlink(refuse) == 0) {
        errno = EIO;
        return -1;
    }
    if (!short_writes()) return write_through(fd, bytes, count);
    static unsigned turn = 0;
    ++turn;
    if (turn % 5 == 0) {
        errno = EINTR;
        return -1;
    }
    const std::size_t most = 1 + turn % 13;
    return write_through(fd, bytes, count < most ? count : most);
}
