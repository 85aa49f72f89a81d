#include "terminfo.h"

#include <unistd.h>

#include <cerrno>

#include "curses.h"

void write_all(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t r = write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return;  // the terminal is gone; nothing more to do
        bytes.remove_prefix(static_cast<std::size_t>(r));
    }
}

std::string capability(const char* name) {
    const char* s = tigetstr(name);
    if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return {};
    return s;
}

std::string with_parameter(const std::string& cap, int value) {
    if (cap.empty()) return {};
    const char* s = tiparm(cap.c_str(), value);
    return s ? s : "";
}

std::string with_parameters(const std::string& cap, int first, int second) {
    if (cap.empty()) return {};
    const char* s = tiparm(cap.c_str(), first, second);
    return s ? s : "";
}
