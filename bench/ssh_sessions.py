#!/usr/bin/env python3
"""Many players at once through Debian's ssh client and OpenSSH server.

Starts N ssh clients at once, each in an 80x25 pseudo-terminal of its own
(TERM=xterm-256color), against a server whose forced command is the program
(tests/ssh/sshd.sh starts one). Every session passes the intro and the speed
menu and reaches the main menu; then, with all of them waiting there, it
measures what a session costs the server (memory, and CPU while waiting for a
key), then sends each session a key in turn and times it to its screen, and
then drops every connection at once by killing the clients, and waits until
no program of the sessions is left.

    ssh_sessions.py --sessions N --program PATH --tag DIR --server PID -- SSH...

PATH is the program the server runs, DIR the value of SUDBINKA_TEST_RUN in
the sessions' environment, PID the listening server. Memory is the
proportional set size (smaps_rollup's Pss, shared pages split among the
processes that map them) of a session's processes on the server, the program
and the server's processes for its connection; CPU is from
/proc/PID/schedstat. Key to screen is from the key's write into the client's
pseudo-terminal to the first byte of the answer coming out of it.

Every wait has a time limit and nothing reads standard input. Exit status 0
when every session reached the main menu, answered its key and ended once
dropped; 1 otherwise.
"""

import argparse
import fcntl
import os
import select
import signal
import statistics
import struct
import subprocess
import sys
import termios
import time

ROWS, COLUMNS = 25, 80
INTRO_END = b"nastavak!"
SPEED_MENU = b"Zvijer"
MAIN_MENU_END = b"IZLAZAK"
DOWN = b"\x1b[B"


class Failed(Exception):
    pass


class Client:
    """One ssh client in its pseudo-terminal, and what it has shown."""

    def __init__(self, command):
        master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
        env = dict(os.environ, TERM="xterm-256color")
        self.process = subprocess.Popen(
            command, stdin=slave, stdout=slave, stderr=slave, env=env,
            start_new_session=True, close_fds=True,
            preexec_fn=lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0))
        os.close(slave)
        self.master = master
        self.out = bytearray()
        self.last_output = time.monotonic()
        self.arrivals = []  # (time, offset of the chunk's first byte)
        self.stage = "intro"
        self.eof = False

    def read(self):
        try:
            data = os.read(self.master, 1 << 16)
        except OSError:
            data = b""
        if not data:
            self.eof = True
            return
        now = time.monotonic()
        self.arrivals.append((now, len(self.out)))
        self.out += data
        self.last_output = now
        # The program asks the terminal what it is; a terminal answers at once.
        if b"\x1b[c" in data:
            os.write(self.master, b"\x1b[?62;22c")

    def send(self, keys):
        os.write(self.master, keys)

    def quiet_for(self, seconds):
        return time.monotonic() - self.last_output >= seconds

    def kill(self):
        if self.process.poll() is None:
            try:
                os.killpg(self.process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass

    def tail(self):
        text = bytes(self.out[-300:])
        return text.decode(errors="replace")


def pump(clients, timeout):
    """Reads whatever the clients have written, waiting at most timeout."""
    open_ = [c for c in clients if not c.eof]
    if not open_:
        time.sleep(timeout)
        return
    ready, _, _ = select.select([c.master for c in open_], [], [], timeout)
    by_fd = {c.master: c for c in open_}
    for fd in ready:
        by_fd[fd].read()


def reach_main_menu(clients, limit):
    """Each client through the intro and the speed menu to the main menu."""
    deadline = time.monotonic() + limit
    while any(c.stage != "menu" for c in clients):
        if time.monotonic() > deadline:
            late = [c for c in clients if c.stage != "menu"]
            raise Failed(f"{len(late)} sessions did not reach the main menu within {limit:.0f}s;"
                         f" one of them shows {late[0].tail()!r}")
        pump(clients, 0.05)
        for c in clients:
            if c.eof and c.stage != "menu":
                raise Failed(f"a session ended before the main menu: {c.tail()!r}")
            # Each key goes once its screen is fully drawn.
            if not c.quiet_for(0.2):
                continue
            if c.stage == "intro" and INTRO_END in c.out:
                c.send(b" ")
                c.stage = "speed"
                c.mark = len(c.out)
            elif c.stage == "speed" and SPEED_MENU in c.out[c.mark:]:
                c.send(b"\r")
                c.stage = "main"
                c.mark = len(c.out)
            elif c.stage == "main" and MAIN_MENU_END in c.out[c.mark:]:
                c.stage = "menu"


def proc_field(pid, name, path="status"):
    try:
        with open(f"/proc/{pid}/{path}") as f:
            for line in f:
                if line.startswith(name + ":"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


def cpu_ns(pids):
    total = 0
    for pid in pids:
        try:
            for task in os.listdir(f"/proc/{pid}/task"):
                with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                    total += int(f.read().split()[0])
        except OSError:
            pass
    return total


def tagged(tag):
    """The processes with SUDBINKA_TEST_RUN=tag in their environment."""
    found = []
    want = f"SUDBINKA_TEST_RUN={tag}".encode()
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/environ", "rb") as f:
                if want in f.read().split(b"\0"):
                    found.append(int(name))
        except OSError:
            pass
    return found


def descendants(pid):
    found, queue = [], [pid]
    while queue:
        p = queue.pop()
        try:
            for task in os.listdir(f"/proc/{p}/task"):
                with open(f"/proc/{p}/task/{task}/children") as f:
                    queue += [int(c) for c in f.read().split()]
        except OSError:
            pass
        if p != pid:
            found.append(p)
    return found


def exe(pid):
    try:
        return os.readlink(f"/proc/{pid}/exe")
    except OSError:
        return None


def alive(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(p / 100 * (len(ordered) - 1))))]


def run(args, command):
    figures = {}
    started = time.monotonic()
    clients = [Client(command) for _ in range(args.sessions)]
    try:
        reach_main_menu(clients, args.limit)
        figures["reach"] = time.monotonic() - started
        while not all(c.quiet_for(0.3) for c in clients):
            pump(clients, 0.05)

        program = os.path.realpath(args.program)
        programs = [p for p in tagged(args.tag) if exe(p) == program]
        if len(programs) != args.sessions:
            raise Failed(f"{len(programs)} programs run for {args.sessions} sessions")
        server = [p for p in descendants(args.server) if p not in programs and exe(p) != program]
        figures["pss_program"] = sum(proc_field(p, "Pss", "smaps_rollup") or 0
                                     for p in programs) / len(programs)
        figures["rss_program"] = sum(proc_field(p, "VmRSS") or 0 for p in programs) / len(programs)
        figures["pss_server"] = sum(proc_field(p, "Pss", "smaps_rollup") or 0
                                    for p in server) / len(programs)
        figures["server_processes"] = len(server) / len(programs)
        # What it cost the server to bring the sessions here: the key
        # exchanges, the logins and the intros, in the processes that live on
        # and in the ones the listener has reaped (its children's ticks).
        with open(f"/proc/{args.server}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        reaped = (int(fields[13]) + int(fields[14])) / os.sysconf("SC_CLK_TCK")
        figures["cpu_setup"] = (cpu_ns(programs) + cpu_ns(server + [args.server])) / 1e9 + reaped

        # Waiting for a key at the main menu, every session at once.
        before = cpu_ns(programs), cpu_ns(server), time.monotonic()
        end = time.monotonic() + args.wait
        while time.monotonic() < end:
            pump(clients, end - time.monotonic())
        after = cpu_ns(programs), cpu_ns(server), time.monotonic()
        span = after[2] - before[2]
        figures["wait"] = span
        figures["cpu_program"] = (after[0] - before[0]) / 1e9 / span / len(programs)
        figures["cpu_server"] = (after[1] - before[1]) / 1e9 / span / len(programs)
        figures["cpu_us"] = (after[0] - before[0]) / 1e3, (after[1] - before[1]) / 1e3

        # A key to each session in turn, timed to the first byte of its answer.
        latencies = []
        for c in clients:
            since = len(c.out)
            sent = time.monotonic()
            c.send(DOWN)
            deadline = sent + args.limit
            while len(c.out) <= since:
                if c.eof or time.monotonic() > deadline:
                    raise Failed(f"a session did not answer its key: {c.tail()!r}")
                pump([c], deadline - time.monotonic())
            arrived = next(t for t, offset in reversed(c.arrivals) if offset <= since)
            latencies.append(arrived - sent)
            while not c.quiet_for(0.05):
                pump([c], 0.05)
        figures["latencies"] = latencies

        # Every connection dropped at once: the clients killed.
        dropped = time.monotonic()
        for c in clients:
            c.kill()
        deadline = dropped + args.limit
        while True:
            left = [p for p in set(programs + tagged(args.tag))
                    if alive(p) and exe(p) in (program, None) and p != args.server]
            if not left:
                break
            if time.monotonic() > deadline:
                raise Failed(f"{len(left)} programs were left running {args.limit:.0f}s after"
                             f" their connections were dropped: {left[:10]}")
            time.sleep(0.1)
        figures["ended"] = time.monotonic() - dropped
        return figures
    finally:
        for c in clients:
            c.kill()
        for c in clients:
            try:
                c.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                pass
            os.close(c.master)


def table(figures, sessions):
    lat = [x * 1000 for x in figures["latencies"]]
    rows = [
        (f"{sessions} sessions from the connection to the main menu",
         f"{figures['reach']:.1f} s"),
        ("CPU the server spent on a session to the main menu (key exchange, login, intro)",
         f"{figures['cpu_setup'] / sessions * 1000:.0f} ms"),
        ("memory a session costs the server, the program (Pss; its VmRSS)",
         f"{figures['pss_program'] / 1024:.2f} MiB ({figures['rss_program'] / 1024:.2f} MiB)"),
        (f"memory a session costs the server, sshd's processes for the connection"
         f" ({figures['server_processes']:.0f}, Pss)",
         f"{figures['pss_server'] / 1024:.2f} MiB"),
        (f"CPU a session waiting for a key costs the server ({figures['wait']:.0f} s):"
         f" the program / sshd",
         f"{figures['cpu_program'] * 100:.3f}% / {figures['cpu_server'] * 100:.3f}% of a core"
         f" ({figures['cpu_us'][0]:.0f} us / {figures['cpu_us'][1]:.0f} us in all)"),
        (f"key to screen through ssh, each of the {len(lat)} sessions in turn:"
         f" 95th percentile (median, worst)",
         f"{percentile(lat, 95):.2f} ms ({statistics.median(lat):.2f} ms, {max(lat):.2f} ms)"),
        ("every connection dropped at once, to the last program ended",
         f"{figures['ended']:.2f} s"),
    ]
    width = max(len(r[0]) for r in rows)
    lines = [f"Sudbinka over ssh: {sessions} sessions at once, 80x25, TERM=xterm-256color;"
             f" {os.cpu_count()} cores", ""]
    lines += [f"{name.ljust(width)}  {value}" for name, value in rows]
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--sessions", type=int, default=100)
    parser.add_argument("--program", required=True, help="the program the server runs")
    parser.add_argument("--tag", required=True, help="SUDBINKA_TEST_RUN of the sessions")
    parser.add_argument("--server", type=int, required=True, help="the listening sshd")
    parser.add_argument("--wait", type=float, default=5.0,
                        help="seconds of waiting at the main menu measured")
    parser.add_argument("--limit", type=float, default=120.0, help="the limit of each wait")
    parser.add_argument("command", nargs="+", help="the ssh client's command line")
    args = parser.parse_args()
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(124))
    signal.signal(signal.SIGHUP, lambda *_: sys.exit(124))
    try:
        figures = run(args, args.command)
    except Failed as e:
        print(f"FAIL: {e}")
        return 1
    print(table(figures, args.sessions))
    return 0


if __name__ == "__main__":
    sys.exit(main())
