// Whether a crash signal was raised by the processor (a fault) or sent by
// someone (kill, abort, sigqueue, a timer), told by its si_code. Each system
// numbers the codes of sent signals its own way: Linux, NetBSD and OpenBSD
// give them zero or less, macOS and FreeBSD count up from 0x10001,
// and some say "no information" with a large positive code. Every system's
// fault codes are small positive numbers (SEGV_MAPERR is 1 everywhere) and
// none uses 0 for a fault.
//
// The crash handler uses the table of the system it was built for; the
// others are here so that the tests run every system's codes on any one.
#pragma once

#include <array>
#include <span>

namespace terminal {

struct SentSignalCode {
    const char* name;
    int code;
};

struct SystemSignalCodes {
    const char* system;
    // The positive codes this system gives signals nobody's fault raised;
    // zero and below always count as sent.
    std::span<const SentSignalCode> positive_sent;
    // Every code of a sent signal the system defines, zero and below too:
    // what the tests send.
    std::span<const SentSignalCode> sent;
};

namespace signal_code_tables {

// <asm-generic/siginfo.h>. SI_KERNEL (0x80) is the kernel's own, and with a
// crash signal it is a fault (a general protection fault gives SIGSEGV with
// it), so it is not among them.
inline constexpr std::array<SentSignalCode, 9> linux_sent = {{
    {"SI_USER", 0},
    {"SI_QUEUE", -1},
    {"SI_TIMER", -2},
    {"SI_MESGQ", -3},
    {"SI_ASYNCIO", -4},
    {"SI_SIGIO", -5},
    {"SI_TKILL", -6},
    {"SI_DETHREAD", -7},
    {"SI_ASYNCNL", -60},
}};

// <sys/signal.h> of macOS (which also leaves si_code 0 after a kill).
inline constexpr std::array<SentSignalCode, 5> macos_positive = {{
    {"SI_USER", 0x10001},
    {"SI_QUEUE", 0x10002},
    {"SI_TIMER", 0x10003},
    {"SI_ASYNCIO", 0x10004},
    {"SI_MESGQ", 0x10005},
}};
inline constexpr std::array<SentSignalCode, 6> macos_sent = {{
    {"(kill, no code)", 0},
    {"SI_USER", 0x10001},
    {"SI_QUEUE", 0x10002},
    {"SI_TIMER", 0x10003},
    {"SI_ASYNCIO", 0x10004},
    {"SI_MESGQ", 0x10005},
}};

// <sys/signal.h> of FreeBSD; SI_KERNEL there is a signal the kernel sent,
// not a fault, and SI_LWP one thread's thr_kill to another.
inline constexpr std::array<SentSignalCode, 7> freebsd_positive = {{
    {"SI_USER", 0x10001},
    {"SI_QUEUE", 0x10002},
    {"SI_TIMER", 0x10003},
    {"SI_ASYNCIO", 0x10004},
    {"SI_MESGQ", 0x10005},
    {"SI_KERNEL", 0x10006},
    {"SI_LWP", 0x10007},
}};
inline constexpr std::array<SentSignalCode, 8> freebsd_sent = {{
    {"SI_NOINFO", 0},
    {"SI_USER", 0x10001},
    {"SI_QUEUE", 0x10002},
    {"SI_TIMER", 0x10003},
    {"SI_ASYNCIO", 0x10004},
    {"SI_MESGQ", 0x10005},
    {"SI_KERNEL", 0x10006},
    {"SI_LWP", 0x10007},
}};

// NetBSD and OpenBSD give sent signals codes of zero and below,
// and say "no information" with SI_NOINFO, 32767.
inline constexpr std::array<SentSignalCode, 1> noinfo_positive = {{
    {"SI_NOINFO", 32767},
}};
inline constexpr std::array<SentSignalCode, 7> netbsd_sent = {{
    {"SI_USER", 0},
    {"SI_QUEUE", -1},
    {"SI_TIMER", -2},
    {"SI_ASYNCIO", -3},
    {"SI_MESGQ", -4},
    {"SI_LWP", -5},
    {"SI_NOINFO", 32767},
}};
inline constexpr std::array<SentSignalCode, 5> openbsd_sent = {{
    {"SI_USER", 0},
    {"SI_LWP", -1},
    {"SI_QUEUE", -2},
    {"SI_TIMER", -3},
    {"SI_NOINFO", 32767},
}};

}  // namespace signal_code_tables

inline constexpr SystemSignalCodes linux_signal_codes{"Linux", {}, signal_code_tables::linux_sent};
inline constexpr SystemSignalCodes macos_signal_codes{"macOS", signal_code_tables::macos_positive,
                                                      signal_code_tables::macos_sent};
inline constexpr SystemSignalCodes freebsd_signal_codes{
    "FreeBSD", signal_code_tables::freebsd_positive, signal_code_tables::freebsd_sent};
inline constexpr SystemSignalCodes netbsd_signal_codes{
    "NetBSD", signal_code_tables::noinfo_positive, signal_code_tables::netbsd_sent};
inline constexpr SystemSignalCodes openbsd_signal_codes{
    "OpenBSD", signal_code_tables::noinfo_positive, signal_code_tables::openbsd_sent};

inline constexpr std::array every_system_signal_codes = {
    &linux_signal_codes,  &macos_signal_codes,   &freebsd_signal_codes,
    &netbsd_signal_codes, &openbsd_signal_codes,
};

// The table of the system this is built for.
#if defined(__APPLE__)
inline constexpr const SystemSignalCodes& this_system_signal_codes = macos_signal_codes;
#elif defined(__FreeBSD__) || defined(__DragonFly__)
inline constexpr const SystemSignalCodes& this_system_signal_codes = freebsd_signal_codes;
#elif defined(__NetBSD__)
inline constexpr const SystemSignalCodes& this_system_signal_codes = netbsd_signal_codes;
#elif defined(__OpenBSD__)
inline constexpr const SystemSignalCodes& this_system_signal_codes = openbsd_signal_codes;
#else
// Linux, and the rule of zero and below for a system not known here.
inline constexpr const SystemSignalCodes& this_system_signal_codes = linux_signal_codes;
#endif

// True when a signal with `code` was sent by someone, on `system`; false
// when the processor raised it.
constexpr bool sent_by_someone(const SystemSignalCodes& system, int code) {
    if (code <= 0) return true;
    for (const SentSignalCode& c : system.positive_sent) {
        if (c.code == code) return true;
    }
    return false;
}

}  // namespace terminal
