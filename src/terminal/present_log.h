// With SUDBINKA_PRESENT_LOG naming a file, every present that sends
// something appends a line to it: the moment (microseconds on the monotonic
// clock), the bytes written to the terminal and the cells that changed. It
// is there to measure the device's output and pacing from outside; the
// terminal sees none of it. The bytes are the process's own write count in
// /proc/self/io, taken around the present's output.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>

class PresentLog {
  public:
    PresentLog();
    ~PresentLog();
    PresentLog(const PresentLog&) = delete;
    PresentLog& operator=(const PresentLog&) = delete;

    bool on() const { return file_ != nullptr; }
    std::uint64_t bytes_written() const;
    void record(std::chrono::steady_clock::time_point t, std::uint64_t bytes, int cells);

  private:
    std::FILE* file_ = nullptr;
    int io_ = -1;
};
