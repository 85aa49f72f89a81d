"""A real screen reader on a display of its own: Xvfb, a D-Bus session with
the AT-SPI bus, speech-dispatcher with its dummy output on a null sound
device, and Orca writing its debug log, whose "SPEECH OUTPUT" lines are what
it says. Keys go to the display as X key events (xdotool), as a keyboard's
would. Every process has its own home, XDG folders and D-Bus session, so two
runs on one machine never meet; Orca runs under another process name than
"orca" and without its check for other instances, so it neither stops nor is
stopped by another Orca of the same user (orca --replace ends every process
called orca)."""

import ctypes
import os
import re
import shutil
import signal
import subprocess
import sys
import time


class Failure(Exception):
    pass


def child_setup():
    """In each child: a session of its own, and an end when the test ends,
    even when it is killed outright (a ctest timeout)."""
    os.setsid()
    ctypes.CDLL(None).prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG


# Orca as its own script starts it, but under the interpreter's process
# name and without the refusal to start beside another Orca of this user.
LAUNCHER = r"""
import importlib.machinery, importlib.util, sys
loader = importlib.machinery.SourceFileLoader("orca_launcher", "/usr/bin/orca")
found = importlib.util.spec_from_loader("orca_launcher", loader)
module = importlib.util.module_from_spec(found)
loader.exec_module(module)
module.setProcessName = lambda name: None
module.otherOrcas = lambda: []
# The debug log line by line, so that what was said is there as it is said.
import builtins
module.open = lambda path, mode="r": builtins.open(path, mode, buffering=1)
sys.argv[0] = "orca"
sys.exit(module.main())
"""

NEEDED = [("Xvfb", "xvfb"), ("xdotool", "xdotool"), ("dbus-daemon", "dbus-daemon"),
          ("speech-dispatcher", "speech-dispatcher"), ("/usr/bin/orca", "orca"),
          ("/usr/libexec/at-spi-bus-launcher", "at-spi2-core")]


def missing_tools(extra=()):
    return [package for program, package in list(NEEDED) + list(extra)
            if shutil.which(program) is None]


# One spoken line of Orca's debug log: its time of day and its text (which
# may run over several lines of the log).
SPOKEN = re.compile(r"^(\d\d):(\d\d):(\d\d\.\d+) - SPEECH OUTPUT: '(.*?)'(?=\s*[\[{]|$)",
                    re.M | re.S)


# The text a terminal reported as written, with its offset in the
# terminal's text: Orca speaks it, or a line of it, next.
INSERTED = re.compile(r"^\S+ - OBJECT EVENT: object:text-changed:insert \((\d+), ", re.M)


class Utterance:
    def __init__(self, at, text, place=None):
        self.at = at  # seconds since midnight, as the log has them
        self.text = text
        # The offset of the last text reported written before it was said:
        # where on the screen the words came from.
        self.place = place

    def __repr__(self):
        return "%.2f %r" % (self.at, self.text)


class ScreenReader:
    def __init__(self, work):
        self.work = work
        self.processes = []
        self.home = os.path.join(work, "home")
        self.env = self._environment()
        self.log_path = os.path.join(work, "orca.log")
        self.read_from = 0  # utterances already looked at
        try:
            self._start_x()
            self._start_bus()
            self._start_speech()
            self._start_orca()
        except BaseException:
            self.close()
            raise

    # --- set-up -----------------------------------------------------------

    def _environment(self):
        home = self.home
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("XDG_", "DBUS_", "WAYLAND", "DISPLAY", "AT_SPI"))}
        env.update(HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   XDG_DATA_HOME=os.path.join(home, ".local/share"),
                   XDG_CACHE_HOME=os.path.join(home, ".cache"),
                   XDG_RUNTIME_DIR=os.path.join(self.work, "run"),
                   GNOME_ACCESSIBILITY="1", GTK_MODULES="gail:atk-bridge",
                   NO_AT_BRIDGE="0", LANG="C.UTF-8", LC_ALL="C.UTF-8")
        for key in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"):
            os.makedirs(env[key], exist_ok=True)
        os.chmod(env["XDG_RUNTIME_DIR"], 0o700)
        # espeak and the dummy module's player want a sound card: a null one.
        with open(os.path.join(home, ".asoundrc"), "w") as f:
            f.write("pcm.!default { type null }\nctl.!default { type hw card 0 }\n")
        speechd = os.path.join(env["XDG_CONFIG_HOME"], "speech-dispatcher")
        os.makedirs(speechd, exist_ok=True)
        os.makedirs(os.path.join(home, "speechd-log"), exist_ok=True)
        with open(os.path.join(speechd, "speechd.conf"), "w") as f:
            f.write('AddModule "dummy" "sd_dummy" ""\nDefaultModule dummy\n'
                    'AudioOutputMethod "alsa"\nLogDir "%s"\n' % os.path.join(home, "speechd-log"))
        return env

    def spawn(self, command, log_name, env=None, **kwargs):
        log = open(os.path.join(self.work, log_name), "w")
        process = subprocess.Popen(command, env=env or self.env, cwd=self.work,
                                   stdin=subprocess.DEVNULL, stdout=log,
                                   stderr=subprocess.STDOUT, preexec_fn=child_setup, **kwargs)
        log.close()
        self.processes.append(process)
        return process

    def _start_x(self):
        read_end, write_end = os.pipe()
        self.processes.append(subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24",
             "-dpi", "96", "-nolisten", "tcp", "-noreset"],
            pass_fds=[write_end], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL, preexec_fn=child_setup))
        os.close(write_end)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read_end, 16)
            if not chunk:
                raise Failure("Xvfb did not start")
            number += chunk
        os.close(read_end)
        self.env["DISPLAY"] = ":" + number.decode().strip()

    def _start_bus(self):
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                               env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL, preexec_fn=child_setup)
        self.processes.append(bus)
        address = bus.stdout.readline().decode().strip()
        if not address:
            raise Failure("the D-Bus session bus did not start")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        self.spawn(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], "at-spi.log")
        deadline = time.monotonic() + 20
        while True:
            done = subprocess.run(
                ["dbus-send", "--session", "--dest=org.a11y.Bus", "--print-reply",
                 "/org/a11y/bus", "org.freedesktop.DBus.Properties.Set",
                 "string:org.a11y.Status", "string:IsEnabled", "variant:boolean:true"],
                env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            if done.returncode == 0:
                break
            if time.monotonic() > deadline:
                raise Failure("the AT-SPI bus did not come up")
            time.sleep(0.2)

    def _start_speech(self):
        self.spawn(["speech-dispatcher", "-s", "-t", "0"], "speech-dispatcher.log")

    def _start_orca(self):
        launcher = os.path.join(self.work, "orca_launcher.py")
        with open(launcher, "w") as f:
            f.write(LAUNCHER)
        self.orca = self.spawn(["/usr/bin/python3", launcher, "--debug-file", self.log_path,
                                "-u", os.path.join(self.home, "orca-prefs")], "orca.out")
        self.wait_for_speech(lambda u: "Screen reader on" in u.text, 60,
                             "Orca's first words")

    def close(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                try:
                    os.killpg(process.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                process.wait()
        self.processes = []

    # --- what was said ------------------------------------------------------

    def utterances(self):
        try:
            with open(self.log_path, encoding="utf-8", errors="replace") as f:
                log = f.read()
        except FileNotFoundError:
            return []
        inserted = [(m.start(), int(m.group(1))) for m in INSERTED.finditer(log)]
        said = []
        last = 0
        place = None
        for m in SPOKEN.finditer(log):
            while last < len(inserted) and inserted[last][0] < m.start():
                place = inserted[last][1]
                last += 1
            h, mi, s, text = m.groups()
            said.append(Utterance(int(h) * 3600 + int(mi) * 60 + float(s), text, place))
        return said

    def new_utterances(self):
        """What was said since the last call (or since `mark()`)."""
        said = self.utterances()
        new = said[self.read_from:]
        self.read_from = len(said)
        return new

    def mark(self):
        self.read_from = len(self.utterances())

    def wait_for_speech(self, test, timeout, what):
        """Waits until an utterance said after the mark passes `test`; returns
        everything said after the mark up to and including it, and moves the
        mark past it."""
        deadline = time.monotonic() + timeout
        while True:
            said = self.utterances()
            for i in range(self.read_from, len(said)):
                if test(said[i]):
                    heard = said[self.read_from:i + 1]
                    self.read_from = i + 1
                    return heard
            if time.monotonic() > deadline:
                raise Failure("%s was not spoken within %d s; said since the last step: %r"
                              % (what, timeout, said[self.read_from:]))
            if self.orca.poll() is not None:
                raise Failure("Orca ended (%d); its output is in %s"
                              % (self.orca.returncode, os.path.join(self.work, "orca.out")))
            time.sleep(0.1)

    # --- keys -----------------------------------------------------------------

    def key(self, *keys):
        subprocess.run(["xdotool", "key", "--delay", "120"] + list(keys), env=self.env, check=True)

    def type(self, text):
        subprocess.run(["xdotool", "type", "--delay", "120", text], env=self.env, check=True)

    def focus_window(self, pid, timeout=60):
        """Gives the keyboard focus to the first shown window of process pid
        (there is no window manager to do it)."""
        deadline = time.monotonic() + timeout
        while True:
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                                   env=self.env, capture_output=True, text=True)
            windows = found.stdout.split()
            if windows:
                subprocess.run(["xdotool", "windowfocus", "--sync", windows[-1]], env=self.env)
                return windows[-1]
            if time.monotonic() > deadline:
                raise Failure("no window of process %d appeared" % pid)
            time.sleep(0.3)
