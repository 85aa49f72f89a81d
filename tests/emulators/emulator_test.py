#!/usr/bin/python3
"""The program in real terminal emulators, seen as a person sees it.

One run of this script is one emulator in one colour profile. It starts a
virtual X server (Xvfb), opens the emulator there at 80x25 in the PC's own
VGA font, measures the emulator (where its character grid lies, how big a
cell is, which colours it really shows, which terminal type it gives), then
runs the program in it, types at it through the X test extension and reads
the window's pixels back; foot, which draws only on Wayland, gets a headless
sway instead, typed at with wtype and read back with grim. Every cell's
background is compared with the screens the program draws on its scripted
test device (sudbinka_expected_screens writes them), blinking is watched,
and text is looked at for whether it can be seen at all: a menu's highlight
and the credits' handle, white, more closely.

Each check prints PASS or FAIL with what it expected and what it saw; a
failed check keeps a screenshot in the output folder, and results.txt there
lists every check. A tool that is missing fails the run with the apt-get
command that installs it.

    emulator_test.py --emulator xterm --profile light --program build/sudbinka \\
        --expected-screens build/tests/sudbinka_expected_screens \\
        --output build/emulators/xterm-light
"""

import argparse
import collections
import ctypes
import glob
import importlib.util
import os
import pwd
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import zlib

COLUMNS, ROWS = 80, 25

# The PC text palette: what each colour number looks like on a VGA.
VGA = [
    (0x00, 0x00, 0x00), (0x00, 0x00, 0xAA), (0x00, 0xAA, 0x00), (0x00, 0xAA, 0xAA),
    (0xAA, 0x00, 0x00), (0xAA, 0x00, 0xAA), (0xAA, 0x55, 0x00), (0xAA, 0xAA, 0xAA),
    (0x55, 0x55, 0x55), (0x55, 0x55, 0xFF), (0x55, 0xFF, 0x55), (0x55, 0xFF, 0xFF),
    (0xFF, 0x55, 0x55), (0xFF, 0x55, 0xFF), (0xFF, 0xFF, 0x55), (0xFF, 0xFF, 0xFF),
]
VGA_NAMES = [
    "black", "blue", "green", "cyan", "red", "magenta", "brown", "light grey",
    "dark grey", "light blue", "light green", "light cyan", "light red",
    "light magenta", "yellow", "white",
]

# Every emulator uses the VGA ROM font of Debian's fonts-pc, a TrueType font
# of square pixels: at 16 pixels it makes cells of 8x16, as on the PC.
FONT = "Px IBM VGA8:pixelsize=16"
FONT_FAMILY = "Px IBM VGA8"

# The terminal's own colours in each profile: (foreground, background). The
# dark one is a common dark theme's: light grey on black, the PC's own grey,
# so white text must show brighter than the terminal's own foreground.
PROFILES = {
    "dark": ((0xAA, 0xAA, 0xAA), (0x00, 0x00, 0x00)),
    "light": ((0x00, 0x00, 0x00), (0xFF, 0xFF, 0xFF)),
}


class Emulator:
    """One emulator as the tests open it: its program and Debian package, the
    command that opens it at 80x25 in the VGA font and a profile's colours
    (with the configuration files it reads written into `home`), whether it
    draws SGR 5 blinking, and what else it needs."""

    def __init__(self, program, package, command, draws_blink=True, software_gl=False,
                 colours_by_osc=False, wayland=False):
        self.program, self.package, self.command = program, package, command
        # A Wayland program, on a headless compositor instead of X.
        self.wayland = wayland
        self.draws_blink = draws_blink
        # Drawn with OpenGL: Mesa's software renderer on the virtual X server.
        self.software_gl = software_gl
        # Its colours come from how it was built; a profile's come by OSC 10
        # and 11 at the start of the script, as a colour theme sets them.
        self.colours_by_osc = colours_by_osc


def xterm(instance, fg, bg, script, home):
    return ["xterm", "-name", instance, "-geometry", "80x25+0+0", "-fa", FONT,
            "-fg", fg, "-bg", bg, "-tn", "xterm-256color", "+sb",
            "-xrm", "XTerm*cursorBlink: false", "-e", "sh", script]


def urxvt(instance, fg, bg, script, home):
    return ["urxvt", "-name", instance, "-geometry", "80x25+0+0", "-fn", "xft:" + FONT,
            "-fg", fg, "-bg", bg, "-tn", "rxvt-unicode-256color", "+sb", "-e", "sh", script]


def st(instance, fg, bg, script, home):
    return ["st", "-n", instance, "-g", "80x25+0+0", "-f", FONT, "-e", "sh", script]


def xfce4_terminal(instance, fg, bg, script, home):
    # Its own process, not a window of a terminal server reached over D-Bus.
    # Sizes in points: the X server has 96 dots an inch, so 12 points are 16
    # pixels.
    return ["xfce4-terminal", "--disable-server", "--geometry", "80x25+0+0",
            "--hide-menubar", "--hide-toolbar", "--hide-scrollbar", "--hide-borders",
            "--font", FONT_FAMILY + " 12", "--color-text", fg, "--color-bg", bg,
            "-x", "sh", script]


def konsole(instance, fg, bg, script, home):
    # A profile and a colour scheme of its own: Konsole's default scheme
    # (Breeze) with the profile's colours. The intense foreground, which
    # Konsole draws bold text in, stays Breeze's white on dark, and is the
    # foreground itself on light, as Konsole's BlackOnWhite has it.
    import configparser
    scheme = configparser.ConfigParser(interpolation=None)
    scheme.optionxform = str
    scheme.read("/usr/share/konsole/Breeze.colorscheme")
    rgb = {c: "%d,%d,%d" % tuple(int(c[i:i + 2], 16) for i in (1, 3, 5)) for c in (fg, bg)}
    for section in ("Background", "BackgroundIntense", "BackgroundFaint"):
        scheme[section]["Color"] = rgb[bg]
    for section in ("Foreground", "ForegroundFaint"):
        scheme[section]["Color"] = rgb[fg]
    if fg == "#000000":
        scheme["ForegroundIntense"]["Color"] = rgb[fg]
    scheme["General"]["Description"] = "Sudbinka"
    data = os.path.join(home, ".local/share/konsole")
    os.makedirs(data, exist_ok=True)
    with open(os.path.join(data, "Sudbinka.colorscheme"), "w") as f:
        scheme.write(f, space_around_delimiters=False)
    with open(os.path.join(data, "Sudbinka.profile"), "w") as f:
        f.write("[Appearance]\nColorScheme=Sudbinka\n"
                "Font=%s,12,-1,5,50,0,0,0,0,0\n" % FONT_FAMILY +
                "[General]\nName=Sudbinka\nParent=FALLBACK/\nBlinkingCursorEnabled=false\n"
                "TerminalColumns=80\nTerminalRows=25\nTerminalMargin=0\n"
                "[Scrolling]\nScrollBarPosition=2\n")
    return ["konsole", "--profile", "Sudbinka", "--hide-menubar", "--hide-tabbar",
            "--separate", "-e", "sh", script]


def kitty(instance, fg, bg, script, home):
    # kitty's block cursor would stand on the measuring picture's grid; an
    # underline leaves the cells' backgrounds to be seen.
    options = {"font_family": FONT_FAMILY, "font_size": "12", "initial_window_width": "80c",
               "initial_window_height": "25c", "remember_window_size": "no",
               "window_padding_width": "0", "cursor_shape": "underline",
               "cursor_blink_interval": "0", "foreground": fg, "background": bg,
               "enable_audio_bell": "no", "update_check_interval": "0"}
    config = os.path.join(home, "kitty.conf")
    with open(config, "w") as f:
        f.write("".join("%s %s\n" % kv for kv in options.items()))
    return ["kitty", "--config", config, "--class", instance, "sh", script]


def alacritty(instance, fg, bg, script, home):
    config = os.path.join(home, "alacritty.yml")
    with open(config, "w") as f:
        f.write("window:\n  dimensions: {columns: 80, lines: 25}\n  padding: {x: 0, y: 0}\n"
                "font:\n  normal: {family: \"%s\"}\n  size: 12\n" % FONT_FAMILY +
                "colors:\n  primary: {foreground: \"%s\", background: \"%s\"}\n" % (fg, bg) +
                "cursor:\n  blink_interval: 0\n")
    return ["alacritty", "--config-file", config, "--class", instance, "-e", "sh", script]


def mlterm(instance, fg, bg, script, home):
    # With its own terminal type, which has 8 colours, as mlterm users run
    # it; the VGA font for every character set through Xft.
    os.makedirs(os.path.join(home, ".mlterm"), exist_ok=True)
    with open(os.path.join(home, ".mlterm", "aafont"), "w") as f:
        f.write("DEFAULT = %s\nISO10646_UCS4_1 = %s\n" % (FONT_FAMILY, FONT_FAMILY))
    return ["mlterm", "--type", "xft", "-w", "16", "-g", "80x25+0+0", "--fg", fg, "--bg", bg,
            "-y", "mlterm", "--sb=false", "-N", instance, "-e", "sh", script]


def foot(instance, fg, bg, script, home):
    # On the headless compositor (Compositor, FootTerminal below).
    config = os.path.join(home, "foot.ini")
    with open(config, "w") as f:
        f.write("font=%s\npad=0x0\n[colors]\nforeground=%s\nbackground=%s\n"
                "[cursor]\nblink=no\n" % (FONT, fg[1:], bg[1:]))
    return ["foot", "--config", config, "--app-id", instance, "--window-size-chars", "80x25",
            "sh", script]


EMULATORS = {
    # xterm as Debian builds it, mlterm 3.9 and foot 1.13 show SGR 5 text
    # steady too.
    "xterm": Emulator("xterm", "xterm", xterm, draws_blink=False),
    "urxvt": Emulator("urxvt", "rxvt-unicode", urxvt),
    "st": Emulator("st", "stterm", st, colours_by_osc=True),
    "xfce4-terminal": Emulator("xfce4-terminal", "xfce4-terminal", xfce4_terminal),
    "konsole": Emulator("konsole", "konsole", konsole),
    # kitty 0.26 and alacritty 0.11 draw no SGR 5 blinking at all.
    "kitty": Emulator("kitty", "kitty", kitty, draws_blink=False, software_gl=True),
    "alacritty": Emulator("alacritty", "alacritty", alacritty, draws_blink=False,
                          software_gl=True),
    "mlterm": Emulator("mlterm", "mlterm", mlterm, draws_blink=False),
    "foot": Emulator("foot", "foot", foot, draws_blink=False, wayland=True),
}


def hex_colour(rgb):
    return "#%02x%02x%02x" % rgb


def emulator_command(emulator, instance, profile, script, home):
    """The command line that opens `emulator` at 80x25 running `script`."""
    fg, bg = (hex_colour(c) for c in PROFILES[profile])
    return EMULATORS[emulator].command(instance, fg, bg, script, home)


def profile_prelude(emulator, profile):
    if not EMULATORS[emulator].colours_by_osc:
        return ""
    fg, bg = (hex_colour(c) for c in PROFILES[profile])
    return "printf '\\033]10;%s\\007\\033]11;%s\\007\\033[H\\033[2J'\n" % (fg, bg)


class TestFailure(Exception):
    """A step that cannot go on; `capture`, if any, shows the window then."""

    def __init__(self, message, capture=None):
        super().__init__(message)
        self.capture = capture


def missing_packages(emulator):
    """(what is missing, the Debian package that brings it)."""
    missing = []
    tools = [("sway", "sway"), ("grim", "grim"), ("wtype", "wtype")] \
        if EMULATORS[emulator].wayland else [("Xvfb", "xvfb")]
    for tool, package in tools + [(EMULATORS[emulator].program, EMULATORS[emulator].package)]:
        if shutil.which(tool) is None:
            missing.append((tool, package))
    if EMULATORS[emulator].software_gl and not glob.glob("/usr/lib/*/dri/swrast_dri.so"):
        missing.append(("Mesa's software OpenGL", "libgl1-mesa-dri"))
    if importlib.util.find_spec("Xlib") is None:
        missing.append(("the Python X library for %s" % sys.executable, "python3-xlib"))
    if shutil.which("fc-list") is None:
        missing.append(("fc-list", "fontconfig"))
    elif FONT_FAMILY not in subprocess.run(["fc-list", ":", "family"], capture_output=True,
                                           text=True).stdout:
        missing.append(("the font " + FONT_FAMILY, "fonts-pc"))
    return missing


# ---------------------------------------------------------------- expected screens

# Cells whose text changes from run to run: the love reading's prophecy bar
# and the stream box below it are drawn from random prophecies.
VARYING = {
    "love-reading": [(12, 10, 70, 10), (12, 16, 70, 20)],
}


class ExpectedScreen:
    """One screen as the program draws it: each cell's text, colours, blink."""

    def __init__(self, name):
        self.name = name
        self.cursor = None
        self.text, self.fg, self.bg, self.blink = [], [], [], []

    def char(self, x, y):
        return self.text[y - 1][x - 1]

    def bg_colour(self, x, y):
        """PC colour number, or None for the terminal's own background."""
        c = self.bg[y - 1][x - 1]
        return None if c == "-" else int(c, 16)

    def fg_colour(self, x, y):
        c = self.fg[y - 1][x - 1]
        return None if c == "-" else int(c, 16)

    def blinks(self, x, y):
        return self.blink[y - 1][x - 1] == "b"

    def varies(self, x, y):
        return any(x1 <= x <= x2 and y1 <= y <= y2
                   for x1, y1, x2, y2 in VARYING.get(self.name, []))

    def cells(self):
        """Every cell but the one the terminal's cursor covers."""
        return [(x, y) for y in range(1, ROWS + 1) for x in range(1, COLUMNS + 1)
                if (x, y) != self.cursor]

    def text_cells(self):
        """Cells with a character that neither blinks nor varies."""
        return [(x, y) for x, y in self.cells() if self.char(x, y) != " "
                and not self.blinks(x, y) and not self.varies(x, y)]

    def telling_cells(self):
        """Cells whose look tells this screen from another in any profile:
        blanks, and characters that neither blink nor vary, drawn wholly in
        the program's colours or wholly in the terminal's own."""
        telling = []
        for x, y in self.cells():
            if self.varies(x, y):
                continue
            if self.char(x, y) == " ":
                telling.append((x, y))
            elif not self.blinks(x, y):
                fg, bg = self.fg_colour(x, y), self.bg_colour(x, y)
                if (fg is None) == (bg is None) and (fg is None or fg != bg):
                    telling.append((x, y))
        return telling


def read_expected_screens(path):
    screens = {}
    current = None
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("screen "):
                current = ExpectedScreen(line[7:])
                screens[current.name] = current
            elif line.startswith("cursor "):
                current.cursor = tuple(int(v) for v in line[7:].split())
            else:
                kind, value = line[:6].strip(), line[6:]
                getattr(current, kind).append(value)
    for s in screens.values():
        for rows in (s.text, s.fg, s.bg, s.blink):
            if len(rows) != ROWS or any(len(r) != COLUMNS for r in rows):
                raise TestFailure("the expected screen %s is not 80x25" % s.name)
    return screens


# ---------------------------------------------------------------- pixels


def rgb_of(v):
    return ((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF)


def distance(a, b):
    return max(abs(p - q) for p, q in zip(a, b))


def luminance(rgb):
    def linear(c):
        c /= 255
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (linear(c) for c in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    """The WCAG contrast ratio: 1 for one colour, 21 for black on white."""
    hi, lo = sorted((luminance(a), luminance(b)), reverse=True)
    return (hi + 0.05) / (lo + 0.05)


def nearest_vga(rgb):
    return min(range(16), key=lambda c: (distance(VGA[c], rgb), c))


def describe(rgb):
    return "%s (nearest %s)" % (hex_colour(rgb), VGA_NAMES[nearest_vga(rgb)])


class Capture:
    """A window's pixels at one moment, one 0x..RRGGBB word each."""

    def __init__(self, width, height, data):
        self.width, self.height = width, height
        # The fourth byte of a pixel means nothing at depth 24, but what
        # draws glyphs may leave it set.
        data = bytearray(data)
        data[3::4] = bytes(len(data) // 4)
        self.pixels = memoryview(bytes(data)).cast("I")

    def at(self, x, y):
        return rgb_of(self.pixels[y * self.width + x])

    def save_png(self, path):
        rows = []
        for y in range(self.height):
            line = bytearray(b"\0")
            for v in self.pixels[y * self.width:(y + 1) * self.width]:
                line += bytes(rgb_of(v))
            rows.append(bytes(line))

        def chunk(kind, body):
            return (struct.pack(">I", len(body)) + kind + body +
                    struct.pack(">I", zlib.crc32(kind + body)))

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                    chunk(b"IDAT", zlib.compress(b"".join(rows), 6)) + chunk(b"IEND", b""))


class Grid:
    """Where the 80x25 cells lie in a window, as measured."""

    def __init__(self, left, top, cell_width, cell_height):
        self.left, self.top = left, top
        self.cell_width, self.cell_height = cell_width, cell_height

    def __str__(self):
        return "cells of %dx%d pixels from (%d, %d)" % (
            self.cell_width, self.cell_height, self.left, self.top)

    def centre(self, x, y):
        return (self.left + (x - 1) * self.cell_width + self.cell_width // 2,
                self.top + (y - 1) * self.cell_height + self.cell_height // 2)


class CellLook:
    """What one cell shows: its background (the colour most of its pixels
    have), how many pixels differ from it, and the commonest of those (the
    glyph's colour)."""

    __slots__ = ("bg", "glyph_pixels", "glyph")

    def __init__(self, bg, glyph_pixels, glyph):
        self.bg, self.glyph_pixels, self.glyph = bg, glyph_pixels, glyph

    def shows_glyph(self):
        return self.glyph_pixels > 0


# How far from the background a pixel must be to count as the glyph's.
GLYPH_STEP = 8


def look_at_cell(capture, grid, x, y):
    """The glyph is looked for in all but the cell's first pixel column and
    its last pixel row. The first column may hold the last one of the glyph
    to its left, where an emulator draws bold by drawing a glyph again a
    pixel to the right (mlterm) or its font renderer lets a glyph run a pixel
    over (Konsole); the last row may keep a trace of a glyph drawn there
    before, where mlterm does not paint a cell's last row again. The VGA
    font's glyphs that reach either reach other pixels too."""
    inner = collections.Counter()
    edge = collections.Counter()
    x0 = grid.left + (x - 1) * grid.cell_width
    y0 = grid.top + (y - 1) * grid.cell_height
    for row in range(y0, y0 + grid.cell_height):
        start = row * capture.width + x0
        if row == y0 + grid.cell_height - 1:
            edge.update(capture.pixels[start:start + grid.cell_width])
            continue
        edge[capture.pixels[start]] += 1
        inner.update(capture.pixels[start + 1:start + grid.cell_width])
    bg = rgb_of((inner + edge).most_common(1)[0][0])
    # Pixels all but the background's colour are the edges of a smoothed
    # glyph (Konsole, xfce4-terminal), not the glyph.
    glyph = [(n, rgb_of(v)) for v, n in inner.items() if distance(rgb_of(v), bg) > GLYPH_STEP]
    glyph_pixels = sum(n for n, _ in glyph)
    return CellLook(bg, glyph_pixels, max(glyph)[1] if glyph else None)


def look_at_screen(capture, grid):
    """Each cell's look, indexed [y - 1][x - 1]."""
    return [[look_at_cell(capture, grid, x, y) for x in range(1, COLUMNS + 1)]
            for y in range(1, ROWS + 1)]


def wait_until(limit, what, probe, interval=0.05):
    """Polls `probe` until it gives something true, and returns that."""
    deadline = time.monotonic() + limit
    while True:
        result = probe()
        if result:
            return result
        if time.monotonic() > deadline:
            raise TestFailure("%s did not happen within %d s" % (what, limit))
        time.sleep(interval)


# ---------------------------------------------------------------- X and the emulator


def child_setup():
    """In each child before it starts: a session of its own, and an end when
    this script ends, even when it is killed outright (a ctest timeout)."""
    os.setsid()
    ctypes.CDLL(None).prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG


class XServer:
    def __init__(self):
        from Xlib import display
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24",
             "-dpi", "96", "-nolisten", "tcp", "-noreset"],
            pass_fds=[write_end], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL, preexec_fn=child_setup)
        os.close(write_end)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read_end, 16)
            if not chunk:
                raise TestFailure("Xvfb did not start")
            number += chunk
        os.close(read_end)
        self.name = ":" + number.decode().strip()
        self.display = display.Display(self.name)
        self.root = self.display.screen().root

    def close(self):
        self.display.close()
        self.process.kill()
        self.process.wait()


def write_launch_script(work, emulator, profile, script_body):
    """A new window's instance name, unique in the run, and the shell script
    it runs: the profile's set-up, then script_body."""
    Terminal.launches += 1
    instance = "sudbinka%d" % Terminal.launches
    script = os.path.join(work, instance + ".sh")
    with open(script, "w") as f:
        f.write(profile_prelude(emulator, profile) + script_body)
    return instance, script


class Terminal:
    """One emulator window on the X server, running a shell script."""

    launches = 0

    def __init__(self, xserver, emulator, profile, work, script_body, env):
        self.x = xserver
        self.instance, script = write_launch_script(work, emulator, profile, script_body)
        self.log_path = os.path.join(work, self.instance + ".log")
        # A home of its own, so that no configuration of the machine's
        # reaches the emulator, and its configuration files go there.
        home = os.path.join(work, "home")
        os.makedirs(home, exist_ok=True)
        env = dict(env, DISPLAY=xserver.name, HOME=home,
                   XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   XDG_DATA_HOME=os.path.join(home, ".local/share"),
                   XDG_CACHE_HOME=os.path.join(home, ".cache"),
                   XDG_RUNTIME_DIR=work)
        if EMULATORS[emulator].software_gl:
            env["LIBGL_ALWAYS_SOFTWARE"] = "1"
        command = emulator_command(emulator, self.instance, profile, script, home)
        with open(self.log_path, "w") as log:
            self.process = subprocess.Popen(
                command, env=env, cwd=work, stdin=subprocess.DEVNULL,
                stdout=log, stderr=subprocess.STDOUT, preexec_fn=child_setup)
        self.window = self._find_window()
        self.grid = None

    def _find_window(self):
        """The emulator's window: the largest one shown that has the
        instance name asked for, or the process's id where the emulator
        names its windows itself (xfce4-terminal, Konsole, mlterm)."""
        from Xlib import X
        pid_atom = self.x.display.intern_atom("_NET_WM_PID")
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            found = []
            for w in self.x.root.query_tree().children:
                try:
                    if w.get_attributes().map_state != X.IsViewable:
                        continue
                    wm_class = w.get_wm_class()
                    pid = w.get_full_property(pid_atom, X.AnyPropertyType)
                    g = w.get_geometry()
                except Exception:
                    continue
                if (wm_class and self.instance in wm_class or
                        pid and pid.value and pid.value[0] == self.process.pid):
                    found.append((g.width * g.height, w))
            if found:
                return max(found, key=lambda f: f[0])[1]
            if self.process.poll() is not None:
                with open(self.log_path) as f:
                    said = f.read().strip()
                raise TestFailure("the emulator ended at once (status %d): %s" % (
                    self.process.returncode, said or "it said nothing"))
            time.sleep(0.02)
        raise TestFailure("the emulator's window did not appear within 20 s")

    def size(self):
        g = self.window.get_geometry()
        return g.width, g.height

    def capture(self):
        from Xlib import X
        w, h = self.size()
        return Capture(w, h, self.window.get_image(0, 0, w, h, X.ZPixmap, 0xFFFFFFFF).data)

    def look(self):
        capture = self.capture()
        return capture, look_at_screen(capture, self.grid)

    def focus(self):
        """The pointer over the window and the focus following it, as for a
        person who moved the mouse there."""
        from Xlib import X
        from Xlib.ext import xtest
        g = self.window.get_geometry()
        xtest.fake_input(self.x.display, X.MotionNotify, x=g.x + g.width // 2,
                         y=g.y + g.height // 2)
        self.x.display.set_input_focus(X.PointerRoot, X.RevertToPointerRoot, X.CurrentTime)
        self.x.display.sync()

    def key(self, name):
        """One press and release of a key: an X key name (Return, Down,
        Escape, space) or a character, with Shift where it needs one."""
        from Xlib import X, XK
        from Xlib.ext import xtest
        d = self.x.display
        keysym = XK.string_to_keysym(name) or (ord(name) if len(name) == 1 else 0)
        keycode = d.keysym_to_keycode(keysym)
        if keycode == 0:
            raise TestFailure("no key on the X keyboard gives %r" % name)
        shift = d.keycode_to_keysym(keycode, 0) != keysym
        shift_code = d.keysym_to_keycode(XK.XK_Shift_L)
        if shift:
            xtest.fake_input(d, X.KeyPress, shift_code)
        xtest.fake_input(d, X.KeyPress, keycode)
        xtest.fake_input(d, X.KeyRelease, keycode)
        if shift:
            xtest.fake_input(d, X.KeyRelease, shift_code)
        d.sync()

    def type(self, text):
        for c in text:
            self.key(c)

    def click(self, x, y):
        """A press and release of the first mouse button over cell (x, y)."""
        from Xlib import X
        from Xlib.ext import xtest
        g = self.window.get_geometry()
        cx, cy = self.grid.centre(x, y)
        d = self.x.display
        xtest.fake_input(d, X.MotionNotify, x=g.x + cx, y=g.y + cy)
        xtest.fake_input(d, X.ButtonPress, 1)
        xtest.fake_input(d, X.ButtonRelease, 1)
        d.sync()

    def close(self):
        if self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGKILL)
        self.process.wait()


# ---------------------------------------------------------------- foot on Wayland

# foot draws only on Wayland: it runs on sway's headless backend, software
# rendered, its output read back with grim (wlr-screencopy) and typed at
# with wtype (the virtual keyboard protocol). sway refuses to run as root,
# so as root the compositor and everything of it run as `nobody`.
SWAY_CONFIG = """
output HEADLESS-1 resolution 800x600 position 0 0 bg #00ff00 solid_color
default_border none
default_floating_border none
for_window [app_id=".*"] floating enable, move position 0 0
xwayland disable
"""


def as_user():
    """The command prefix that runs a Wayland program as the compositor's
    user: nobody when this script is root, this script's user otherwise."""
    if os.getuid() != 0:
        return []
    nobody = pwd.getpwnam("nobody")
    # A new user clears the end child_setup asked for; setpriv asks again.
    return ["setpriv", "--reuid=%d" % nobody.pw_uid, "--regid=%d" % nobody.pw_gid,
            "--clear-groups", "--pdeathsig", "KILL"]


def give_to_user(*paths):
    """Files and folders the Wayland programs write or read, theirs."""
    if os.getuid() == 0:
        nobody = pwd.getpwnam("nobody")
        for path in paths:
            os.chown(path, nobody.pw_uid, nobody.pw_gid)


class Compositor:
    """sway on its headless backend, with one 800x600 output."""

    def __init__(self, work):
        self.runtime = os.path.join(work, "runtime")
        os.mkdir(self.runtime, 0o700)
        # The work folder is the Wayland programs' too: the scripts, what
        # they note and the program's exit status live there.
        give_to_user(work, self.runtime)
        config = os.path.join(work, "sway.conf")
        with open(config, "w") as f:
            f.write(SWAY_CONFIG)
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        self.env.update(XDG_RUNTIME_DIR=self.runtime, WLR_BACKENDS="headless",
                        WLR_RENDERER="pixman", WLR_LIBINPUT_NO_DEVICES="1")
        self.log_path = os.path.join(work, "sway.log")
        with open(self.log_path, "w") as log:
            self.process = subprocess.Popen(
                as_user() + ["sway", "--config", config], env=self.env, cwd=work,
                stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                preexec_fn=child_setup)

        def socket():
            if self.process.poll() is not None:
                with open(self.log_path) as f:
                    raise TestFailure("sway ended at once: %s" % f.read().strip()[-400:])
            names = [n for n in os.listdir(self.runtime)
                     if n.startswith("wayland-") and not n.endswith(".lock")]
            return names and names[0]
        self.env["WAYLAND_DISPLAY"] = wait_until(10, "sway's Wayland socket", socket)
        self.env["SWAYSOCK"] = wait_until(10, "sway's own socket", lambda: next(
            (os.path.join(self.runtime, n) for n in os.listdir(self.runtime)
             if n.startswith("sway-ipc.")), None))

    def window(self, app_id):
        """Where the window of `app_id` lies: (x, y, width, height), or None
        while it has none."""
        import json
        tree = json.loads(subprocess.run(
            as_user() + ["swaymsg", "--raw", "-t", "get_tree"], env=self.env, check=True,
            timeout=10, capture_output=True).stdout)
        nodes = [tree]
        while nodes:
            node = nodes.pop()
            if node.get("app_id") == app_id and node["rect"]["width"] > 0:
                r = node["rect"]
                return r["x"], r["y"], r["width"], r["height"]
            nodes += node.get("nodes", []) + node.get("floating_nodes", [])
        return None

    def run(self, command):
        subprocess.run(as_user() + command, env=self.env, check=True, timeout=10,
                       stdin=subprocess.DEVNULL)

    def capture(self, rect):
        """What `rect` of the output shows, as grim reads it back (a binary
        PPM)."""
        data = subprocess.run(as_user() + ["grim", "-g", "%d,%d %dx%d" % rect, "-t", "ppm", "-"],
                              env=self.env, check=True, timeout=10, capture_output=True).stdout
        magic, size, _, pixels = data.split(b"\n", 3)
        width, height = (int(v) for v in size.split())
        words = bytearray(width * height * 4)
        words[0::4], words[1::4], words[2::4] = pixels[2::3], pixels[1::3], pixels[0::3]
        return Capture(width, height, bytes(words))

    def close(self):
        self.process.kill()
        self.process.wait()


class FootTerminal:
    """foot on the compositor, running a shell script: what Terminal is for
    the X emulators."""

    def __init__(self, compositor, emulator, profile, work, script_body, env):
        self.compositor = compositor
        self.instance, script = write_launch_script(work, emulator, profile, script_body)
        home = os.path.join(work, "home")
        os.makedirs(home, exist_ok=True)
        self.log_path = os.path.join(work, self.instance + ".log")
        env = dict(compositor.env, SUDBINKA=env["SUDBINKA"], HOME=home,
                   XDG_CONFIG_HOME=os.path.join(home, ".config"))
        command = emulator_command(emulator, self.instance, profile, script, home)
        give_to_user(home, script, os.path.join(home, "foot.ini"))
        with open(self.log_path, "w") as log:
            self.process = subprocess.Popen(
                as_user() + command, env=env, cwd=work, stdin=subprocess.DEVNULL,
                stdout=log, stderr=subprocess.STDOUT, preexec_fn=child_setup)
        self.rect = wait_until(20, "foot's window appearing", self._window, 0.1)
        self.grid = None

    def _window(self):
        if self.process.poll() is not None:
            with open(self.log_path) as f:
                raise TestFailure("foot ended (status %d): %s" % (
                    self.process.returncode, f.read().strip()[-400:] or "it said nothing"))
        return self.compositor.window(self.instance)

    def size(self):
        return self.rect[2], self.rect[3]

    def capture(self):
        return self.compositor.capture(self.rect)

    def look(self):
        capture = self.capture()
        return capture, look_at_screen(capture, self.grid)

    def focus(self):
        """sway gives the keyboard to the window it opened last."""

    # Each wtype is a new virtual keyboard; keys it presses at once after
    # handing over its keymap may be lost before foot has the keymap.
    def key(self, name):
        press = ["--", name] if len(name) == 1 else ["-k", name]
        self.compositor.run(["wtype", "-s", "100"] + press)

    def type(self, text):
        self.compositor.run(["wtype", "-s", "100", "--", text])

    def close(self):
        if self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGKILL)
        self.process.wait()


def open_terminal(display, emulator, profile, work, script_body, env):
    kind = FootTerminal if EMULATORS[emulator].wayland else Terminal
    return kind(display, emulator, profile, work, script_body, env)


# ---------------------------------------------------------------- measuring the emulator

# The measuring picture: the whole grid erased in one colour (each of these
# emulators erases in the current background), the 256 palette colours two
# cells each in rows 2 to 9, the 16 VGA colours sent as exact RGB four cells
# each in row 11, and rows 13 and 14 erased in the terminal's own colours.
# It notes the terminal type the emulator gives its programs and how many
# colours that type has, which is what the program goes by.
FILL = 201  # a magenta neither profile has
MEASURING = r"""
printf '\033[?25l\033[48;5;%d;38;5;%dm\033[H\033[2J' {fill} {fill}
i=0
while [ $i -lt 256 ]; do
    printf '\033[%d;%dH\033[48;5;%dm  ' $((2 + i / 32)) $((1 + (i % 32) * 2)) $i
    i=$((i + 1))
done
col=1
for rgb in {vga}; do
    printf '\033[11;%dH\033[48;2;%sm    ' $col "$rgb"
    col=$((col + 4))
done
printf '\033[0m\033[13;1H\033[K\033[14;1H\033[K'
printf '%s %s\n' "$TERM" "$(tput colors)" >terminal-type
touch measured
exec sleep 100000
""".format(fill=FILL, vga=" ".join("'%d;%d;%d'" % c for c in VGA))


class Measured:
    """What the emulator shows: its grid, each palette colour and each VGA
    colour sent as exact RGB as they appear, and its own background."""

    def __init__(self, grid, window_size, palette, exact, own_bg, term, colours):
        self.grid, self.window_size = grid, window_size
        self.palette, self.exact, self.own_bg = palette, exact, own_bg
        self.term, self.colours = term, colours
        # The palette entry nearest each VGA colour as this emulator shows
        # it, among the 240 that colour themes leave alone (a theme changes
        # the first 16): the best a program sending palette colours can do
        # and look the same in every theme.
        self.nearest = []
        for vga in VGA:
            index = min(range(16, 256), key=lambda i: (distance(palette[i], vga), i))
            self.nearest.append((index, palette[index]))

    def summary(self):
        return "%s; TERM=%s, %d colours; own background %s; " \
               "palette nearest the VGA colours: %s; VGA colours sent as RGB show as %s" % (
                   self.grid, self.term, self.colours, hex_colour(self.own_bg),
                   " ".join("%d=%s" % (i, hex_colour(c)) for i, c in self.nearest),
                   " ".join(hex_colour(c) for c in self.exact))


def find_grid(capture, fill):
    """The bounding box of the fill colour is the grid of 80 by 25 cells."""
    target = (fill[0] << 16) | (fill[1] << 8) | fill[2]
    xs, ys = [], []
    for y in range(capture.height):
        row = capture.pixels[y * capture.width:(y + 1) * capture.width]
        hits = [x for x, v in enumerate(row) if v == target]
        if hits:
            ys.append(y)
            xs += (hits[0], hits[-1])
    if not ys:
        return None
    width, height = max(xs) - min(xs) + 1, max(ys) - min(ys) + 1
    if width % COLUMNS or height % ROWS:
        return None
    return Grid(min(xs), min(ys), width // COLUMNS, height // ROWS)


def settled_capture(term):
    first = term.capture()
    time.sleep(0.1)
    second = term.capture()
    return second if bytes(first.pixels) == bytes(second.pixels) else None


def measure(x, args, work, env):
    term = open_terminal(x, args.emulator, args.profile, work, MEASURING, env)
    try:
        wait_until(20, "the measuring picture being drawn",
                   lambda: os.path.exists(os.path.join(work, "measured")))
        # Some emulators (kitty, alacritty) show the picture a while after
        # the script has sent it: until then the window is one colour, the
        # profile's background or black, which is no fill.
        seen = {}

        def grid_shown():
            seen["capture"] = capture = settled_capture(term) or term.capture()
            w, h = capture.width, capture.height
            fill = capture.at(w // 2, h - h // 8)  # below every sample row
            seen["grid"] = None if fill in (PROFILES[args.profile][1], (0, 0, 0)) \
                else find_grid(capture, fill)
            return seen["grid"] is not None and capture
        try:
            capture = wait_until(10, "an 80x25 grid showing", grid_shown)
        except TestFailure as e:
            raise TestFailure("%s in the %dx%d window" % (e, *term.size()), seen.get("capture"))
        grid, w, h = seen["grid"], capture.width, capture.height
        palette = [capture.at(*grid.centre(1 + (i % 32) * 2, 2 + i // 32)) for i in range(256)]
        exact = [capture.at(*grid.centre(2 + c * 4, 11)) for c in range(16)]
        own_bg = capture.at(*grid.centre(40, 13))
        if own_bg != PROFILES[args.profile][1]:
            raise TestFailure("the emulator's own background is %s, not the %s profile's %s" % (
                hex_colour(own_bg), args.profile, hex_colour(PROFILES[args.profile][1])), capture)
        with open(os.path.join(work, "terminal-type")) as f:
            term_name, colours = f.read().split()
        return Measured(grid, (w, h), palette, exact, own_bg, term_name, int(colours))
    finally:
        term.close()


# ---------------------------------------------------------------- what each cell should show


# The ANSI colour of each PC colour's hue: ANSI counts red as 1 and blue as
# 4, the PC the other way round.
ANSI_HUE = [0, 4, 2, 6, 1, 5, 3, 7]


class Expectation:
    """The colour a cell's background should show in this emulator and
    profile. Palette colours may be off from the VGA colour by as much as the
    emulator's nearest palette entry is; with only 8 or 16 colours the one
    choice is the ANSI colour of the same hue, as the palette shows it; exact
    colours (COLORTERM=truecolor) must be the VGA colour as the emulator shows
    exact RGB."""

    def __init__(self, measured, profile, exact):
        self.measured, self.exact = measured, exact
        self.own_bg = PROFILES[profile][1]

    def bg(self, screen, x, y):
        """(colour, tolerance, the expectation in words)."""
        colour = screen.bg_colour(x, y)
        if colour is None:
            return self.own_bg, 0, "the terminal's own background %s" % hex_colour(self.own_bg)
        if self.exact:
            want = self.measured.exact[colour]
            return want, 0, "%s exactly, %s" % (VGA_NAMES[colour], hex_colour(want))
        if self.measured.colours < 256:
            index = ANSI_HUE[colour & 7] + (8 if colour >= 8 and self.measured.colours >= 16
                                            else 0)
            shown = self.measured.palette[index]
            return shown, 2, "%s as ANSI colour %d, %s" % (VGA_NAMES[colour], index,
                                                          hex_colour(shown))
        index, shown = self.measured.nearest[colour]
        return VGA[colour], distance(shown, VGA[colour]) + 2, "%s %s or palette %d %s" % (
            VGA_NAMES[colour], hex_colour(VGA[colour]), index, hex_colour(shown))


def differences(screen, looks, expectation, loose=False):
    """The telling cells that do not look like `screen`: as (x, y, what)."""
    out = []
    for x, y in screen.telling_cells():
        look = looks[y - 1][x - 1]
        want, tolerance, _ = expectation.bg(screen, x, y)
        if distance(want, look.bg) > (max(tolerance, 12) if loose else tolerance):
            out.append((x, y, "background %s" % hex_colour(look.bg)))
        elif look.shows_glyph() != (screen.char(x, y) != " "):
            out.append((x, y, "a glyph" if look.shows_glyph() else "no glyph"))
    return out


def on_screen(screen, looks, expectation):
    """Whether the window shows `screen`: its telling cells have their glyph
    or blank and, near enough, their background. A few cells may differ (an
    emulator's cursor, a wrong colour the checks will name); one text more or
    less does not."""
    return len(differences(screen, looks, expectation, loose=True)) <= 3


def wait_for_screen(term, screen, expectation, limit):
    """Until the window shows `screen` and has stopped changing (blinking and
    varying cells aside); returns the last capture and its cells."""
    seen = {}

    def shown():
        seen["capture"], seen["looks"] = term.look()
        return on_screen(screen, seen["looks"], expectation)

    try:
        wait_until(limit, "the %s appearing" % screen.name, shown, 0.1)
    except TestFailure as e:
        diffs = differences(screen, seen["looks"], expectation, loose=True)
        detail = "; ".join("row %d col %d: %r shows %s" % (y, x, screen.char(x, y), what)
                           for x, y, what in diffs[:5])
        raise TestFailure("%s: %d cells differ (%s%s)" % (
            e, len(diffs), detail, ", ..." if len(diffs) > 5 else ""), seen["capture"])

    def state(looks):
        return [(looks[y - 1][x - 1].bg, looks[y - 1][x - 1].shows_glyph())
                for x, y in screen.cells() if not screen.blinks(x, y) and not screen.varies(x, y)]

    capture, looks = seen["capture"], seen["looks"]
    before = state(looks)
    deadline = time.monotonic() + 3
    while time.monotonic() < deadline:
        time.sleep(0.15)
        capture, looks = term.look()
        now = state(looks)
        if now == before:
            break
        before = now
    return capture, looks


# ---------------------------------------------------------------- checks and their report


class Report:
    def __init__(self, output):
        self.output = output
        self.results = []

    def record(self, check, ok, seen, capture=None):
        picture = ""
        if not ok and capture is not None:
            picture = os.path.join(self.output, check.replace(" ", "-") + ".png")
            capture.save_png(picture)
        self.results.append((check, ok, seen, picture))
        print("%s  %s: %s%s" % ("PASS" if ok else "FAIL", check, seen,
                                "\n      screenshot: " + picture if picture else ""), flush=True)

    def write(self):
        with open(os.path.join(self.output, "results.txt"), "w") as f:
            for check, ok, seen, picture in self.results:
                f.write("%s\t%s\t%s\t%s\n" % (check, "PASS" if ok else "FAIL",
                                              seen.replace("\n      ", " | "), picture))

    def failed(self):
        return [r for r in self.results if not r[1]]


def cell_ranges(cells):
    """'row 3 cols 1-80, row 4 col 7' for a list of (x, y)."""
    runs = []
    for x, y in sorted(cells, key=lambda c: (c[1], c[0])):
        if runs and runs[-1][0] == y and runs[-1][2] == x - 1:
            runs[-1][2] = x
        else:
            runs.append([y, x, x])
    words = ["row %d col %d" % (y, a) if a == b else "row %d cols %d-%d" % (y, a, b)
             for y, a, b in runs[:4]]
    return ", ".join(words) + (", ..." if len(runs) > 4 else "")


def check_backgrounds(report, check, screen, capture, looks, expectation):
    """Every cell's background, the cursor's cell aside."""
    wrong = collections.defaultdict(list)
    cursor = "col %d row %d" % screen.cursor
    for x, y in screen.cells():
        want, tolerance, words = expectation.bg(screen, x, y)
        seen = looks[y - 1][x - 1].bg
        if distance(want, seen) > tolerance:
            wrong[(words, seen)].append((x, y))
    # Where the text varies, so does the place of the cursor after it: one
    # cell there may be the cursor's.
    if screen.varies(*screen.cursor):
        varying = [(key, c) for key, cells in wrong.items() for c in cells if screen.varies(*c)]
        if len(varying) == 1:
            key, cell = varying[0]
            wrong[key].remove(cell)
            if not wrong[key]:
                del wrong[key]
            cursor = "col %d row %d" % cell
    if not wrong:
        report.record(check, True, "all %d cells as the program draws them (cursor at %s)" % (
            len(screen.cells()), cursor))
        return
    lines = ["%d cells differ" % sum(len(c) for c in wrong.values())]
    for (words, seen), cells in sorted(wrong.items(), key=lambda kv: -len(kv[1]))[:6]:
        lines.append("%d cells (%s): expected %s, saw %s" % (
            len(cells), cell_ranges(cells), words, describe(seen)))
    if len(wrong) > 6:
        lines.append("... and %d more kinds" % (len(wrong) - 6))
    report.record(check, False, "\n      ".join(lines), capture)


# Glyph pixels must stand out from the background at least this much (the
# WCAG contrast ratio; 1 is invisible, dark grey on black is about 2.8).
MIN_CONTRAST = 1.5
# A menu's highlighted item, white on light grey, at least this much: the PC
# itself shows it at 2.3 (#ffffff on #aaaaaa), xterm's 256 colours at 2.4
# (231 on 248); white on xterm's ANSI light grey (#ffffff on #e5e5e5) is 1.3
# and cannot be read.
HIGHLIGHT_CONTRAST = 2.0
# The credits' handle on a light background: WCAG's least for large or bold
# text. Light grey on white (#aaaaaa on #ffffff) is 2.3.
HANDLE_CONTRAST = 3.0
# White on a dark background: every channel at least this bright. ANSI's
# white (#e5e5e5 in xterm's palette) and bright white are white; the dark
# profile's own light grey foreground (#aaaaaa), or #c0c0c0, are not.
WHITE_LEVEL = 0xE0


def check_readable(report, check, cells, screen, capture, looks, words,
                   min_contrast=MIN_CONTRAST):
    """Every cell of `cells` shows its glyph clearly against its background."""
    bad = []
    least = None
    for x, y in cells:
        look = looks[y - 1][x - 1]
        ratio = contrast(look.glyph, look.bg) if look.glyph else 1.0
        if least is None or ratio < least[0]:
            least = (ratio, look)
        if look.glyph_pixels < 3 or ratio < min_contrast:
            bad.append((x, y, look, ratio))
    if not bad:
        report.record(check, True, "%s: all %d glyphs stand out from their background, the "
                      "least by %.2f (%s on %s)" % (words, len(cells), least[0],
                                                    hex_colour(least[1].glyph),
                                                    hex_colour(least[1].bg)))
        return
    lines = ["%d of %d glyphs of %s cannot be seen" % (len(bad), len(cells), words)]
    for x, y, look, ratio in bad[:6]:
        if look.glyph is None:
            lines.append("row %d col %d %r: nothing of it shows on %s" % (
                y, x, screen.char(x, y), hex_colour(look.bg)))
        else:
            lines.append("row %d col %d %r: %s on %s, contrast %.2f (%.1f wanted)" % (
                y, x, screen.char(x, y), hex_colour(look.glyph), hex_colour(look.bg), ratio,
                min_contrast))
    if len(bad) > 6:
        lines.append("... %d more" % (len(bad) - 6))
    report.record(check, False, "\n      ".join(lines), capture)


def check_handle(report, profile, capture, looks):
    """The credits' handle, white: on dark it must show white, brighter
    than the terminal's own light grey (checked here); on light it must read
    well. Gives the handle's cells, their words and the contrast the check
    that they are seen wants there."""
    cells = [(x, 5) for x in range(32, 40)]
    words = "'GrUmBaLo' (row 5, cols 32-39)"
    if profile == "light":
        return cells, words, HANDLE_CONTRAST
    glyphs = collections.Counter(looks[y - 1][x - 1].glyph for x, y in cells)
    glyph = glyphs.most_common(1)[0][0]
    white = glyph is not None and min(glyph) >= WHITE_LEVEL and all(
        looks[y - 1][x - 1].glyph_pixels >= 3 for x, y in cells)
    report.record("credits handle white", white, "%s shows in %s on %s (white wanted: every "
                  "channel at least #%02x; the terminal's own foreground is %s)" % (
                      words, hex_colour(glyph) if glyph else "nothing",
                      hex_colour(looks[4][31].bg), WHITE_LEVEL, hex_colour(PROFILES[profile][0])),
                  None if white else capture)
    return cells, words, MIN_CONTRAST


def highlighted_item(screen):
    """The cells of a menu's highlighted item: the text on light grey that is
    white, as the highlight draws it (the menu's frame on grey is not)."""
    return [(x, y) for x, y in screen.text_cells()
            if screen.bg_colour(x, y) == 7 and screen.fg_colour(x, y) == 15]


def name_letters(screen):
    """The letters of the program's name where a screen has it blinking:
    "S U D B I N K A" on the intro's row 10, on the credits' row 2."""
    return [(x, y) for x, y in screen.cells() if screen.blinks(x, y) and screen.char(x, y) != " "]


def watch_name(term, seconds, letters_at):
    """Looks at a name for `seconds`: how often all its letters showed,
    how often none did, how often some did, and a capture of each kind."""
    counts = {"shown": 0, "hidden": 0, "half shown": 0}
    pictures = {}
    start = time.monotonic()
    while time.monotonic() - start < seconds:
        capture = term.capture()
        letters = sum(look_at_cell(capture, term.grid, x, y).shows_glyph()
                      for x, y in letters_at)
        kind = ("shown" if letters == len(letters_at) else
                "hidden" if letters == 0 else "half shown")
        counts[kind] += 1
        pictures.setdefault(kind, capture)
        time.sleep(0.03)
    words = "in %g s the name was %s" % (seconds, ", ".join(
        "%s %d times" % (k, n) for k, n in counts.items()))
    return counts, pictures, words


# ---------------------------------------------------------------- runs of the program

PROGRAM = """
export LANG=C.UTF-8 LC_ALL=C.UTF-8
{colorterm}
"$SUDBINKA" {args}
echo $? >status.new && mv status.new status
exec sleep 100000
"""


class Session:
    """Everything one emulator and profile need: the X server, the measured
    emulator, the expected screens and the report."""

    def __init__(self, args, screens, report, x, work, env, measured):
        self.args, self.screens, self.report = args, screens, report
        self.x, self.work, self.env, self.measured = x, work, env, measured

    def start(self, args="", colorterm=None):
        status = os.path.join(self.work, "status")
        if os.path.exists(status):
            os.unlink(status)
        body = PROGRAM.format(args=args, colorterm="export COLORTERM=" + colorterm
                              if colorterm else "unset COLORTERM")
        term = open_terminal(self.x, self.args.emulator, self.args.profile, self.work, body,
                             self.env)
        if term.size() != self.measured.window_size:
            term.close()
            raise TestFailure("the window is %dx%d, the measured one was %dx%d" % (
                term.size() + self.measured.window_size))
        term.grid = self.measured.grid
        term.focus()
        return term

    def reach(self, term, name, expectation, limit, check=None):
        """Waits for a screen; a screen that does not come fails `check`
        (its own name if not given) and ends the walk."""
        try:
            return wait_for_screen(term, self.screens[name], expectation, limit)
        except TestFailure as e:
            self.report.record(check or "%s appears" % name, False, str(e), e.capture)
            raise

    def program_ended(self):
        path = os.path.join(self.work, "status")
        if os.path.exists(path):
            with open(path) as f:
                return f.read().strip() or "?"
        return None

    def walk(self):
        """The program as a person uses it: intro, speed menu, main menu, a
        love reading and back, and out through the credits."""
        report, screens = self.report, self.screens
        palette = Expectation(self.measured, self.args.profile, exact=False)
        term = self.start()
        try:
            intro = screens["intro"]
            capture, looks = self.reach(term, "intro", palette, 30)
            check_backgrounds(report, "intro backgrounds", intro, capture, looks, palette)
            check_readable(report, "intro text seen", intro.text_cells(), intro, capture, looks,
                           "the intro")
            counts, pictures, words = watch_name(term, 1.0, name_letters(intro))
            report.record("intro name blinks", counts["shown"] > 0 and counts["hidden"] > 0,
                          words, pictures.get("shown") or pictures.get("hidden"))

            term.key("space")
            speed = screens["speed-menu"]
            capture, looks = self.reach(term, "speed-menu", palette, 20)
            check_backgrounds(report, "speed menu backgrounds", speed, capture, looks, palette)
            check_readable(report, "speed menu highlight readable", highlighted_item(speed),
                           speed, capture, looks, "the highlighted speed",
                           HIGHLIGHT_CONTRAST)
            term.key("Return")
            menu = screens["main-menu"]
            capture, looks = self.reach(term, "main-menu", palette, 30)
            check_backgrounds(report, "main menu backgrounds", menu, capture, looks, palette)
            check_readable(report, "main menu text seen", menu.text_cells(), menu, capture,
                           looks, "the main menu")

            term.key("Return")
            self.reach(term, "details-form", palette, 20)
            for answer in ("Brenka", "7", "pon"):  # as expected_screens.cpp has them
                term.type(answer)
                term.key("Return")
            self.reach(term, "type-menu", palette, 20)
            term.key("Return")
            reading = screens["love-reading"]
            capture, looks = self.reach(term, "love-reading", palette, 90)
            check_backgrounds(report, "love reading backgrounds", reading, capture, looks,
                              palette)
            check_readable(report, "love reading frame text seen", reading.text_cells(),
                           reading, capture, looks, "the result frame")

            term.key("Escape")
            self.reach(term, "main-menu", palette, 30, "main menu after the reading")
            for k in ("Down", "Down", "Down", "Return"):
                term.key(k)
            try:
                status = wait_until(20, "the program ending", self.program_ended)
            except TestFailure as e:
                report.record("program ends", False, str(e), term.capture())
                raise
            report.record("exit status", status == "0", "the program ended with status " + status)
            credits = screens["credits"]
            capture, looks = self.reach(term, "credits", palette, 20)
            check_backgrounds(report, "credits backgrounds", credits, capture, looks, palette)
            cells, words, handle_contrast = check_handle(report, self.args.profile, capture,
                                                         looks)
            check_readable(report, "credits handle seen", cells, credits, capture, looks, words,
                           handle_contrast)
            check_readable(report, "credits text seen", credits.text_cells(), credits, capture,
                           looks, "the credits")
            # Left on the terminal, the name blinks as the emulator draws
            # SGR 5, or stays where it draws none.
            counts, pictures, words = watch_name(term, 2.0, name_letters(credits))
            if EMULATORS[self.args.emulator].draws_blink:
                report.record("credits name blinks after the exit",
                              counts["shown"] > 0 and counts["hidden"] > 0, words,
                              pictures.get("shown") or pictures.get("hidden"))
            else:
                report.record("credits name steady after the exit (%s draws no SGR 5)" %
                              self.args.emulator,
                              counts["hidden"] == 0 and counts["half shown"] == 0, words,
                              pictures.get("hidden") or pictures.get("half shown"))
        except TestFailure:
            pass
        finally:
            term.close()

    def mouse(self):
        """A click on a menu item chooses it, and once the program has ended
        the terminal's mouse reports are off again: a click then sends the
        program's terminal nothing, which its echo would show."""
        report, screens = self.report, self.screens
        palette = Expectation(self.measured, self.args.profile, exact=False)
        term = self.start()
        try:
            self.reach(term, "intro", palette, 30, "intro appears for the mouse")
            term.key("space")
            self.reach(term, "speed-menu", palette, 20, "speed menu appears for the mouse")
            term.key("Return")
            self.reach(term, "main-menu", palette, 30, "main menu appears for the mouse")
            term.click(25, 21)  # "IZLAZAK IZ SUDBINKE", the last item
            try:
                status = wait_until(20, "the program ending", self.program_ended)
            except TestFailure as e:
                report.record("a click on IZLAZAK IZ SUDBINKE chooses it", False, str(e),
                              term.capture())
                raise
            report.record("a click on IZLAZAK IZ SUDBINKE chooses it", status == "0",
                          "the program ended with status " + status)
            credits = screens["credits"]
            self.reach(term, "credits", palette, 20, "credits after the click")
            blinking = set(name_letters(credits))

            def glyphs():
                capture, looks = term.look()
                return capture, {(x, y) for y in range(1, ROWS + 1)
                                 for x in range(1, COLUMNS + 1)
                                 if looks[y - 1][x - 1].shows_glyph() and (x, y) not in blinking}

            _, before = glyphs()
            term.click(40, 24)
            time.sleep(1.0)
            capture, after = glyphs()
            echoed = sorted(after - before)
            report.record("no mouse reports after the exit", not echoed,
                          "a click after the exit drew %d new cells on the terminal%s" % (
                              len(echoed), " from (%d, %d)" % echoed[0] if echoed else ""),
                          capture)
        except TestFailure:
            pass
        finally:
            term.close()

    def steady(self):
        """With --no-blink nothing blinks: the intro's name stays shown."""
        palette = Expectation(self.measured, self.args.profile, exact=False)
        term = self.start("--no-blink")
        try:
            self.reach(term, "intro", palette, 30, "intro appears with --no-blink")
            counts, pictures, words = watch_name(term, 1.5, name_letters(self.screens["intro"]))
            steady = counts["hidden"] == 0 and counts["half shown"] == 0
            self.report.record("intro name steady with --no-blink", steady, words,
                               pictures.get("hidden") or pictures.get("half shown"))
        except TestFailure:
            pass
        finally:
            term.close()

    def exact_colours(self):
        """With COLORTERM=truecolor the program can send the VGA colours as
        they are, and the emulator shows them so."""
        exact = Expectation(self.measured, self.args.profile, exact=True)
        term = self.start(colorterm="truecolor")
        try:
            for name, key, words in (("intro", "space", "intro"),
                                     ("speed-menu", "Return", None),
                                     ("main-menu", None, "main menu")):
                screen = self.screens[name]
                capture, looks = self.reach(term, name, exact, 30,
                                            "%s appears with truecolor" % name)
                if words:
                    check_backgrounds(self.report, "%s backgrounds exact with truecolor" % words,
                                      screen, capture, looks, exact)
                if key:
                    term.key(key)
        except TestFailure:
            pass
        finally:
            term.close()


def run(args, screens, report):
    work = tempfile.mkdtemp(prefix="sudbinka-emulator.")
    env = dict(os.environ, SUDBINKA=os.path.abspath(args.program))
    env.pop("ESCDELAY", None)
    if EMULATORS[args.emulator].wayland and os.getuid() == 0:
        # The program runs as nobody there, who may not reach the build
        # folder (a clone in /root): a copy of it in the work folder.
        program = os.path.join(work, "sudbinka")
        shutil.copy2(args.program, program)
        give_to_user(program)
        env["SUDBINKA"] = program
    x = Compositor(work) if EMULATORS[args.emulator].wayland else XServer()
    try:
        measured = measure(x, args, work, env)
        print("measured: " + measured.summary(), flush=True)
        session = Session(args, screens, report, x, work, env, measured)
        session.walk()
        if args.emulator == "xterm":
            session.mouse()
        session.steady()
        session.exact_colours()
    finally:
        x.close()
        shutil.rmtree(work, ignore_errors=True)



def prepare_output(args):
    """Empties the output folder of an earlier run's pictures and results and
    writes the expected screens there; returns that file's path."""
    os.makedirs(args.output, exist_ok=True)
    for old in os.listdir(args.output):
        if old.endswith(".png") or old == "results.txt":
            os.unlink(os.path.join(args.output, old))
    expected = os.path.join(args.output, "expected-screens.txt")
    subprocess.run([args.expected_screens, expected], check=True)
    return expected

def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--emulator", required=True, choices=sorted(EMULATORS))
    parser.add_argument("--profile", required=True, choices=sorted(PROFILES))
    parser.add_argument("--program", required=True)
    parser.add_argument("--expected-screens", required=True)
    parser.add_argument("--output", required=True)
    args = parser.parse_args()

    missing = missing_packages(args.emulator)
    if missing:
        for what, package in missing:
            print("FAIL: %s is missing; install it with: apt-get install -y %s" % (what, package))
        return 1
    if not os.access(args.program, os.X_OK):
        print("FAIL: %s is not the built program" % args.program)
        return 1
    expected = prepare_output(args)

    report = Report(args.output)
    started = time.monotonic()
    try:
        run(args, read_expected_screens(expected), report)
    except TestFailure as e:
        report.record("measuring the emulator", False, str(e), e.capture)
    report.write()
    failed = report.failed()
    print("%s: %s, %s profile: %d passed, %d failed in %.1f s" % (
        "FAIL" if failed else "PASS", args.emulator, args.profile,
        len(report.results) - len(failed), len(failed), time.monotonic() - started))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
