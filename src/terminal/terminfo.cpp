#include "terminfo.h"

#include <unistd.h>

#include <cerrno>

#include "curses.h"
#include "waiter.h"

// Padding: $< and a delay in milliseconds, with at most one decimal place
// (1.5, .5), and * (per line), / (forced) or both after it. Anything else
// between $< and > is text of the string's own.
std::string without_padding(std::string s) {
    for (std::size_t at = s.find("$<"); at != std::string::npos; at = s.find("$<", at)) {
        const std::size_t end = s.find('>', at);
        if (end == std::string::npos) break;
        const std::string_view inside = std::string_view(s).substr(at + 2, end - at - 2);
        if (inside.empty() || inside.find_first_not_of("0123456789.*/") != std::string_view::npos) {
            at += 2;
            continue;
        }
        s.erase(at, end - at + 1);
    }
    return s;
}

bool write_all(std::string_view bytes) {
    constexpr int fd = STDOUT_FILENO;
    while (!bytes.empty()) {
        const ssize_t r = write(fd, bytes.data(), bytes.size());
        if (r > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(r));
            continue;
        }
        if (r < 0 && errno == EINTR) continue;
        if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Full: wait until the terminal has taken some of it. A terminal
            // that takes nothing more holds the program here, asleep, until
            // it does or an ending signal's time limit ends the program.
            wait_for_output_room(fd, nullptr);
            continue;
        }
        return false;  // the terminal is gone or refuses what it is sent
    }
    return true;
}

std::string capability(const char* name) {
    const char* s = tigetstr(name);
    if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return {};
    return without_padding(s);
}

// Walks the string's % directives: a parameter beyond `count` (%p3 of a
// two-number move) or one taken as a string (%s, %l) is not for numbers.
bool takes_numbers(std::string_view cap, int count) {
    for (std::size_t i = 0; i < cap.size(); ++i) {
        if (cap[i] != '%') continue;
        if (++i == cap.size()) return false;
        switch (cap[i]) {
            case 'p':
                if (i + 1 == cap.size() || cap[i + 1] < '1' || cap[i + 1] > '9') return false;
                if (cap[++i] - '0' > count) return false;
                break;
            case 's':
            case 'l':
                return false;
            case '\'':
                // A character constant, %'c'.
                i += 2;
                break;
            case '{':
                while (i < cap.size() && cap[i] != '}')
                    ++i;
                break;
            default:
                break;
        }
    }
    return true;
}

namespace {

template <class... Numbers>
std::string formatted(const std::string& cap, Numbers... n) {
    if (cap.empty() || !takes_numbers(cap, static_cast<int>(sizeof...(n)))) return {};
    const char* s = tiparm(cap.c_str(), n...);
    return s != nullptr ? s : "";
}

}  // namespace

std::string with_parameters(const std::string& cap, int first) {
    return formatted(cap, first);
}

std::string with_parameters(const std::string& cap, int first, int second) {
    return formatted(cap, first, second);
}

std::string with_parameters(const std::string& cap, int first, int second, int third) {
    return formatted(cap, first, second, third);
}
