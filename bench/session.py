#!/usr/bin/env python3
"""Sudbinka's session benchmark: the real program in a real pseudo-terminal.

Runs the built sudbinka in an 80x25 pseudo-terminal (TERM=xterm-256color,
C.UTF-8) through a fixed session: the intro and a wait there, the speed
menu, the main menu at step_delay 30 and at 2, a wait at the main menu, a love reading with its
calculation effect and prophecy stream, the history pager and the exit. It
reads the terminal output as it comes, timestamps the moments the screens
appear, and prints one table of the measured figures against their goals.

Timings are taken from outside, from the moment the bytes reach the terminal:
a paced animation is measured from the first byte of its first frame to the
frame that shows its end (the intro's last text, the main menu's last item).
CPU use comes from /proc/<pid>/schedstat (nanoseconds on a CPU) and, as a
cross-check, /proc/<pid>/stat utime+stime (clock ticks). Output is counted in
a second, identical session that sets SUDBINKA_PRESENT_LOG, with which the
device logs the bytes and changed cells of every present that shows
something; the first session runs without it so that its timings and CPU
figures are those of the program as users run it.

Every wait has a time limit, the program is killed on any failure, and
nothing is read from standard input. Exit status 0 when the session ran to
its end (whether or not every goal was met), 1 when it could not.

A third session, in its short form, runs the program with --screen-reader:
its bytes, what it writes and the CPU it takes while it waits at the intro
and the main menu stand beside the usual figures.
"""

import argparse
import fcntl
import os
import platform
import re
import select
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time

ROWS, COLUMNS = 25, 80
CLEAR = b"\x1b[H\x1b[2J"  # xterm-256color's clear: curses' first frame starts with it
DOWN, ENTER, ESC, ALT_R = b"\x1b[B", b"\r", b"\x1b", b"\x1br"

# Single words: a present sends only the cells that changed, so a blank
# between two words may not be sent again.
INTRO_END = b"nastavak!"
SPEED_MENU = b"Zvijer"
MAIN_MENU_END = b"IZLAZAK"
DETAILS = b"Dan:"
TYPE_MENU = b"Prijateljska"
FIRST_PROPHECY = b"gatanja:"
PAGER = b"STRANICA"
CLOSING_PAGE = b"@-MAIL"
CREDITS = b"Version:"

MENU_STEPS = 77 + 42 + 40
INTRO_PAUSES_MS = 25 * sum(range(1, 10)) + 25 * 41 * 1 + 500
READING_STEPS = 62 + 60 + 62 + 60
FLOOD_MS = 50_000 * 1000 / 50_000  # the device's output speed, 50,000 characters a second

CLOCK_TICK = os.sysconf("SC_CLK_TCK")

# Output goals. The whole session's is set against what the same session
# sent while curses drew the presents (272,661 bytes).
ONE_CELL_BYTES = 14
PANEL_FRAME_BYTES = 100
CURSES_SESSION_BYTES = 272_661


class SessionFailed(Exception):
    pass


class Program:
    """The program in its pseudo-terminal, and everything it has written."""

    def __init__(self, binary, log_path=None, wait_limit=20.0, arguments=()):
        self.wait_limit = wait_limit
        master, slave = os.openpty()
        self._set_size(slave, COLUMNS, ROWS)
        env = dict(os.environ, TERM="xterm-256color", LC_ALL="C.UTF-8")
        env.pop("SUDBINKA_PRESENT_LOG", None)
        env.pop("NO_COLOR", None)
        env.pop("COLORTERM", None)
        env.pop("ESCDELAY", None)
        if log_path:
            env["SUDBINKA_PRESENT_LOG"] = log_path
        self.stderr = tempfile.TemporaryFile()
        self.spawned = time.monotonic()
        self.process = subprocess.Popen(
            [binary, *arguments], stdin=slave, stdout=slave, stderr=self.stderr, env=env,
            start_new_session=True, close_fds=True,
            preexec_fn=lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0))
        os.close(slave)
        self.master = master
        self.pid = self.process.pid
        self.out = bytearray()
        self.chunks = []  # (time, offset of the chunk's first byte)
        self.eof = False
        self.rusage = None
        self.status = None

    @staticmethod
    def _set_size(fd, columns, rows):
        fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))

    def resize(self, columns, rows):
        self._set_size(self.master, columns, rows)

    def _read(self, timeout):
        """One read of what the program wrote, waiting at most timeout."""
        if self.eof:
            return False
        ready, _, _ = select.select([self.master], [], [], max(0.0, timeout))
        if not ready:
            return False
        try:
            data = os.read(self.master, 1 << 16)
        except OSError:  # EIO: the program has closed the terminal
            data = b""
        if not data:
            self.eof = True
            return False
        self.chunks.append((time.monotonic(), len(self.out)))
        self.out += data
        # The program asks the terminal about itself at start and waits (at
        # most 150 ms) for the device attributes, which every terminal
        # answers at once; so does this one.
        if b"\x1b[c" in data:
            os.write(self.master, b"\x1b[?62;22c")
        return True

    def mark(self):
        return len(self.out)

    def expect(self, text, since, what):
        """Waits until text appears after offset since; returns the time it arrived."""
        deadline = time.monotonic() + self.wait_limit
        start = since
        while True:
            i = self.out.find(text, start)
            if i >= 0:
                return self._time_of(i + len(text) - 1)
            start = max(since, len(self.out) - len(text) + 1)
            if self.eof or time.monotonic() > deadline:
                self.fail(f"{what}: {text.decode()!r} did not appear")
            self._read(deadline - time.monotonic())

    def first_byte(self, since, what):
        """Waits for the first byte after offset since; returns its arrival time."""
        deadline = time.monotonic() + self.wait_limit
        while len(self.out) <= since:
            if self.eof or time.monotonic() > deadline:
                self.fail(f"{what}: no output")
            self._read(deadline - time.monotonic())
        return self._time_of(since)

    def quiet(self, settle=0.08):
        """Reads until the program has written nothing for settle seconds."""
        deadline = time.monotonic() + self.wait_limit
        while self._read(settle):
            if time.monotonic() > deadline:
                self.fail("the output never settled")

    def drain(self, seconds):
        """Reads whatever comes for the given time."""
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            self._read(end - time.monotonic())

    def _time_of(self, offset):
        for t, start in reversed(self.chunks):
            if start <= offset:
                return t
        raise AssertionError("offset before the first chunk")

    def send(self, keys):
        os.write(self.master, keys)

    def key(self, keys, settle=0.08):
        """Sends keys, then waits until the screen they cause has been written."""
        self.send(keys)
        self.quiet(settle)

    def cpu(self):
        """(nanoseconds on a CPU, clock ticks of utime + stime) so far."""
        ns = 0
        for task in os.listdir(f"/proc/{self.pid}/task"):
            with open(f"/proc/{self.pid}/task/{task}/schedstat") as f:
                ns += int(f.read().split()[0])
        with open(f"/proc/{self.pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return ns, int(fields[11]) + int(fields[12])

    def status_field(self, name):
        with open(f"/proc/{self.pid}/status") as f:
            for line in f:
                if line.startswith(name + ":"):
                    return int(line.split()[1])
        return None

    def wait_exit(self):
        deadline = time.monotonic() + self.wait_limit
        while not self.eof and time.monotonic() < deadline:
            self._read(deadline - time.monotonic())
        while time.monotonic() < deadline:
            pid, status, rusage = os.wait4(self.pid, os.WNOHANG)
            if pid == self.pid:
                self.status, self.rusage = os.waitstatus_to_exitcode(status), rusage
                self.process.returncode = self.status
                return
            time.sleep(0.01)
        self.fail("the program did not end")

    def fail(self, message):
        self.kill()
        self.stderr.seek(0)
        errors = self.stderr.read().decode(errors="replace").strip()
        tail = re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]", b" ", bytes(self.out[-600:]))
        raise SessionFailed(f"{message}\n  last output: {tail.decode(errors='replace')!r}"
                            + (f"\n  program's errors: {errors}" if errors else ""))

    def kill(self):
        if self.process.poll() is None:
            try:
                os.killpg(self.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self.process.wait(timeout=5)

    def close(self):
        self.kill()
        os.close(self.master)


class Interval:
    """Wall time and CPU between two moments of a run."""

    def __init__(self, program, start_time):
        self.program = program
        self.start = start_time
        self.cpu_start = program.cpu()
        self.cpu_read = time.monotonic()

    def end(self, end_time):
        ns, ticks = self.program.cpu()
        self.wall = end_time - self.start
        # The CPU is read when the bench sees the two moments, a little after
        # each; the time between the readings is the fair divisor.
        self.cpu_span = time.monotonic() - self.cpu_read
        self.cpu_ns = ns - self.cpu_start[0]
        self.cpu_ticks = ticks - self.cpu_start[1]
        return self

    @property
    def cpu_share(self):
        return self.cpu_ns / 1e9 / self.cpu_span

    @property
    def tick_share(self):
        return self.cpu_ticks / CLOCK_TICK / self.cpu_span


def main_menu_appearance(program, keys):
    """Sends the key that brings the main menu up and times its appearance."""
    since = program.mark()
    program.send(keys)
    start = program.first_byte(since, "main menu")
    span = Interval(program, start)
    end = program.expect(MAIN_MENU_END, since, "main menu")
    span.end(end)
    program.quiet()
    return span


def to_speed_menu(program, keys):
    since = program.mark()
    program.send(keys)
    program.expect(SPEED_MENU, since, "speed menu")
    program.quiet()


def run_session(binary, short, log_path=None, arguments=()):
    """The fixed session; returns its figures."""
    figures = {"menu30": [], "menu2": []}
    repeats_30 = 1 if short else 2
    repeats_2 = 2 if short else 6
    idle_seconds = 1.0 if short else 3.0
    program = Program(binary, log_path, arguments=arguments)
    try:
        # Intro: from the first frame to its last text.
        program.expect(CLEAR, 0, "first frame")
        first_frame = program._time_of(program.out.find(CLEAR))
        figures["first_byte"] = program.chunks[0][0] - program.spawned
        figures["first_frame"] = first_frame - program.spawned
        intro = Interval(program, first_frame)
        figures["intro"] = intro.end(program.expect(INTRO_END, 0, "intro"))
        program.quiet()

        # Waiting for a key at the intro, its name blinking (or not).
        since = program.mark()
        intro_idle = Interval(program, time.monotonic())
        program.drain(idle_seconds)
        figures["intro_idle"] = intro_idle.end(time.monotonic())
        figures["intro_idle_bytes"] = program.mark() - since

        # The speed menu after any key; Down five times gives "Zvijer", 30 ms.
        to_speed_menu(program, b" ")
        for _ in range(5):
            program.key(DOWN)
        figures["menu30"].append(main_menu_appearance(program, ENTER))

        # Waiting for a key at the main menu.
        program.quiet(0.2)
        idle = Interval(program, time.monotonic())
        program.drain(idle_seconds)
        figures["idle"] = idle.end(time.monotonic())

        # A full repaint of the main menu, as after a change of window size.
        program.resize(COLUMNS + 1, ROWS)
        program.quiet()
        program.resize(COLUMNS, ROWS)
        since = program.mark()
        program.quiet(0.2)
        figures["repaint_bytes"] = program.mark() - since

        for _ in range(repeats_30 - 1):
            to_speed_menu(program, ALT_R)
            for _ in range(5):
                program.key(DOWN)
            figures["menu30"].append(main_menu_appearance(program, ENTER))

        # Alt+R, then Enter at once: "JakoSpori", 2 ms.
        for _ in range(repeats_2):
            to_speed_menu(program, ALT_R)
            figures["menu2"].append(main_menu_appearance(program, ENTER))

        # A love reading: Start, the details, Enter on "Ljubavna Sudbinka".
        since = program.mark()
        program.send(ENTER)
        program.expect(DETAILS, since, "details form")
        program.quiet()
        for entry in (b"Ana\r", b"7\r", b"petak\r"):
            program.key(entry)
        program.expect(TYPE_MENU, since, "reading-type menu")
        since = program.mark()
        program.send(ENTER)
        start = program.first_byte(since, "reading")
        reading = Interval(program, start)
        figures["reading"] = reading.end(program.expect(FIRST_PROPHECY, since, "reading"))
        program.drain(0.3 if short else 1.0)  # the prophecy stream
        since = program.mark()
        program.send(ESC)
        program.expect(MAIN_MENU_END, since, "main menu after the reading")
        program.quiet()

        # The history pager, its closing page, and back.
        program.key(DOWN)
        since = program.mark()
        program.send(ENTER)
        program.expect(PAGER, since, "history pager")
        program.quiet()
        since = program.mark()
        program.send(ENTER)
        program.expect(CLOSING_PAGE, since, "closing page")
        program.quiet()
        since = program.mark()
        program.send(b" ")
        program.expect(MAIN_MENU_END, since, "main menu after the pager")
        program.quiet()

        # The exit: the memory high-water mark just before it.
        for _ in range(3):
            program.key(DOWN)
        figures["vm_hwm_kb"] = program.status_field("VmHWM")
        since = program.mark()
        program.send(ENTER)
        program.expect(CREDITS, since, "closing credits")
        program.wait_exit()
        figures["status"] = program.status
        figures["session_bytes"] = len(program.out)
        figures["session_seconds"] = program.chunks[-1][0] - program.spawned
        if program.status != 0:
            program.fail(f"the program ended with status {program.status}")
        return figures
    finally:
        program.close()


def read_present_log(path):
    presents = []
    with open(path) as f:
        for line in f:
            t, sent, cells = line.split()
            presents.append((int(t), int(sent), int(cells)))
    return presents


def machine():
    model = "unknown CPU"
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    return f"{os.cpu_count()} x {model}, Linux {platform.release()}"


def percent(x):
    return f"{100 * x:+.2f}%"


def table(timing, output, presents, binary, short, reader=None, reader_presents=None):
    rows = []

    def row(name, measured, goal, met):
        verdict = "-" if met is None else ("yes" if met else "NO")
        rows.append((name, measured, goal, verdict))

    def paced(name, spans, goal_ms, limit):
        walls = [s.wall * 1000 for s in spans]
        errors = [(w - goal_ms) / goal_ms for w in walls]
        worst = max(errors, key=abs)
        mean = statistics.mean(walls)
        n = f" (mean of {len(walls)}, worst {percent(worst)})" if len(walls) > 1 else ""
        row(name, f"{mean:.1f} ms {percent((mean - goal_ms) / goal_ms)}{n}",
            f"{goal_ms:.0f} ms +-{limit * 100:g}%", abs(worst) <= limit)

    def cpu(name, spans, limit):
        worst = max(spans, key=lambda s: s.cpu_share)
        row(name,
            f"{worst.cpu_share * 100:.2f}% ({worst.cpu_ns / 1e6:.1f} ms in "
            f"{worst.cpu_span * 1000:.0f} ms; stat {worst.cpu_ticks * 1000 / CLOCK_TICK:.0f} ms)",
            "-" if limit is None else f"< {limit * 100:g}%",
            None if limit is None else worst.cpu_share < limit)

    paced(f"main menu appears, step_delay 30 ({MENU_STEPS} steps)", timing["menu30"],
          MENU_STEPS * 30, 0.01)
    paced(f"main menu appears, step_delay 2 ({MENU_STEPS} steps)", timing["menu2"],
          MENU_STEPS * 2, 0.03)
    paced("intro, first frame to its last text", [timing["intro"]], INTRO_PAUSES_MS, 0.02)
    reading_goal = READING_STEPS * 2 + FLOOD_MS
    r = timing["reading"]
    row(f"love reading to first prophecy ({READING_STEPS} steps + flood)",
        f"{r.wall * 1000:.1f} ms {percent((r.wall * 1000 - reading_goal) / reading_goal)}",
        f"{reading_goal:.0f} ms", None)
    cpu("CPU, waiting for a key at the main menu", [timing["idle"]], 0.01)
    cpu("CPU, waiting for a key at the intro (its name blinking)", [timing["intro_idle"]], None)
    cpu("CPU, main menu appearing at step_delay 30", timing["menu30"], 0.05)
    cpu("CPU, main menu appearing at step_delay 2", timing["menu2"], 0.025)
    per_step = statistics.mean(s.cpu_ns for s in timing["menu2"]) / MENU_STEPS / 1e3
    row("CPU per paced step at step_delay 2 (present + sleep)", f"{per_step:.0f} us",
        "< 30 us", per_step < 30)
    cpu("CPU, intro", [timing["intro"]], 0.05)
    cpu("CPU, love reading with the flood", [timing["reading"]], None)

    if presents is not None:
        def median_bytes(select_cells):
            sent = [b for _, b, c in presents if select_cells(c)]
            return (statistics.median(sent), len(sent)) if sent else (0, 0)

        one, n_one = median_bytes(lambda c: c == 1)
        panel, n_panel = median_bytes(lambda c: c in (12, 14))
        full, n_full = median_bytes(lambda c: c >= COLUMNS * ROWS * 9 // 10)
        repaint = output["repaint_bytes"]
        row("bytes per present, one cell changed (the rule)",
            f"{one:.0f} B (median of {n_one})", f"<= {ONE_CELL_BYTES} B",
            one <= ONE_CELL_BYTES)
        row("bytes per present, panel frame (12-14 cells)",
            f"{panel:.0f} B (median of {n_panel})", f"<= {PANEL_FRAME_BYTES} B",
            panel <= PANEL_FRAME_BYTES)
        row("bytes per present, full-screen change", f"{full:.0f} B (median of {n_full})",
            f"full repaint: {repaint} B", None)
        shown = len(presents)
        total = output["session_bytes"]
        goal = int(CURSES_SESSION_BYTES * 0.6)
        row(f"bytes for the whole session ({shown} presents)",
            f"{total} B ({total / CURSES_SESSION_BYTES * 100:.1f}% of {CURSES_SESSION_BYTES} B)",
            f"<= {goal} B (60%)", total <= goal)
    row(f"bytes while waiting {timing['intro_idle'].wall:.0f} s at the intro",
        f"{timing['intro_idle_bytes']} B", "reported", None)

    if reader is not None:
        total = reader["session_bytes"]
        usual = output["session_bytes"] if output is not None else None
        share = f" ({total / usual * 100:.1f}% of the usual {usual} B)" if usual else ""
        count = f" ({len(reader_presents)} presents)" if reader_presents else ""
        row(f"--screen-reader: bytes for the whole session{count}", f"{total} B{share}",
            "reported", None)
        row(f"--screen-reader: bytes while waiting {reader['intro_idle'].wall:.0f} s at the intro",
            f"{reader['intro_idle_bytes']} B", "0 B", reader["intro_idle_bytes"] == 0)
        cpu("--screen-reader: CPU, waiting for a key at the intro", [reader["intro_idle"]], 0.01)
        cpu("--screen-reader: CPU, waiting for a key at the main menu", [reader["idle"]], 0.01)
        menu = statistics.mean(s.wall for s in reader["menu2"]) * 1000
        row("--screen-reader: main menu appears, its decorations at once",
            f"{menu:.1f} ms", "reported", None)
        r = reader["reading"]
        row("--screen-reader: love reading to first prophecy", f"{r.wall * 1000:.1f} ms",
            "reported", None)

    # VmHWM, not the child's ru_maxrss: that also counts the bench's own
    # memory, which the child had before it started the program.
    row("peak resident memory (VmHWM, just before the exit)",
        f"{timing['vm_hwm_kb'] / 1024:.1f} MiB", "reported", None)
    row("start to first frame (first byte)",
        f"{timing['first_frame'] * 1000:.1f} ms ({timing['first_byte'] * 1000:.1f} ms)",
        "reported", None)

    width = [max(len(r[i]) for r in rows + [("measure", "measured", "goal", "met")])
             for i in range(4)]
    lines = [f"Sudbinka session benchmark{' (short)' if short else ''}: {binary}",
             f"80x25 pseudo-terminal, TERM=xterm-256color, C.UTF-8; {machine()}", ""]
    header = ("measure", "measured", "goal", "met")
    lines.append("  ".join(h.ljust(w) for h, w in zip(header, width)).rstrip())
    lines.append("  ".join("-" * w for w in width))
    for r in rows:
        lines.append("  ".join(c.ljust(w) for c, w in zip(r, width)).rstrip())
    lines += [
        "",
        "Times from the bytes' arrival in the pseudo-terminal. CPU from /proc/PID/schedstat;",
        "stat is utime+stime, in 10 ms ticks, too coarse for the short spans. A full repaint",
        "is the device's redraw of the main menu after a change of window size; the whole",
        "session is counted in its short form (two menus at step_delay 2), and so is the",
        "session with --screen-reader.",
    ]
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("binary", help="the built sudbinka program")
    parser.add_argument("--short", action="store_true",
                        help="fewer repetitions and shorter waits (continuous integration)")
    parser.add_argument("--no-log", action="store_true",
                        help="skip the second session that counts bytes per present")
    args = parser.parse_args()
    # Ended from outside (a CI timeout): the finally clauses still kill the
    # program.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(124))
    signal.signal(signal.SIGHUP, lambda *_: sys.exit(124))
    if not os.access(args.binary, os.X_OK):
        print(f"session.py: {args.binary} is not an executable program", file=sys.stderr)
        return 1
    try:
        timing = run_session(args.binary, args.short)
        output, presents = None, None
        if not args.no_log:
            with tempfile.TemporaryDirectory() as work:
                log = os.path.join(work, "presents.log")
                output = run_session(args.binary, True, log)
                presents = read_present_log(log) if os.path.exists(log) else None
                if not presents:
                    print("note: the program wrote no present log (SUDBINKA_PRESENT_LOG)",
                          file=sys.stderr)
                    presents = None
        # The same short session for a screen reader.
        reader, reader_presents = None, None
        with tempfile.TemporaryDirectory() as work:
            log = None if args.no_log else os.path.join(work, "presents.log")
            reader = run_session(args.binary, True, log, ("--screen-reader",))
            if log and os.path.exists(log):
                reader_presents = read_present_log(log)
    except SessionFailed as e:
        print(f"session.py: {e}", file=sys.stderr)
        return 1
    print(table(timing, output, presents, args.binary, args.short, reader, reader_presents))
    return 0


if __name__ == "__main__":
    sys.exit(main())
