/*
 * Keeps the log and the process's I/O counters open for the object's lifetime; with no path set,
 * neither is opened and `on` stays false.
 */
#include "present_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

PresentLog::PresentLog() {
    const char* path = std::getenv("SUDBINKA_PRESENT_LOG");
    if (path == nullptr || *path == '\0') return;
    file_ = std::fopen(path, "a");
    io_ = open("/proc/self/io", O_RDONLY | O_CLOEXEC);
    // Line buffering hands each record to the system at its newline, so a reader can follow along.
    if (file_ != nullptr) std::setvbuf(file_, nullptr, _IOLBF, 0);
}

PresentLog::~PresentLog() {
    if (file_ != nullptr) std::fclose(file_);
    if (io_ >= 0) close(io_);
}

std::uint64_t PresentLog::bytes_written() const {
    char text[512];
    // Reading from offset 0 gets current counters through the same descriptor; one byte stays free
    // for the terminator.
    const ssize_t n = io_ < 0 ? -1 : pread(io_, text, sizeof text - 1, 0);
    if (n <= 0) return 0;
    text[n] = '\0';
    const char* wchar = std::strstr(text, "wchar:");
    return wchar ? std::strtoull(wchar + 6, nullptr, 10) : 0;
}

// Needs `on` to be true, since `file_` is used without a null test.
void PresentLog::record(std::chrono::steady_clock::time_point t, std::uint64_t bytes, int cells) {
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch());
    std::fprintf(file_, "%llu %llu %d\n", static_cast<unsigned long long>(us.count()),
                 static_cast<unsigned long long>(bytes), cells);
}
