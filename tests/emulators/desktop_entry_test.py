#!/usr/bin/python3
"""The installed package as a desktop shows it and starts it.

Makes the Debian package with cpack and unpacks it as a fresh install lays
it out. Looks for the program there as an application menu does: a desktop
entry under usr/share/applications in the Games menu (category Game), meant
for a terminal, its command on the PATH, its icon in the hicolor theme at
the sizes menus draw. Then starts the entry on a virtual X server with
GLib's launcher, `gio launch`, as GLib's desktops start applications: for
Terminal=true it opens a terminal it knows, with `-e` and the entry's Exec
command; xterm is the one terminal on the PATH here, with the user's own
settings (X resources) for an 80x25 window in the VGA font. The window must
show the program's intro as the program draws it on its scripted test
device. Each check prints PASS or FAIL; a failed one keeps a screenshot in
the output folder.

    desktop_entry_test.py --package-config build/CPackConfig.cmake \\
        --expected-screens build/tests/sudbinka_expected_screens \\
        --output build/emulators/desktop-entry
"""

import argparse
import configparser
import glob
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import emulator_test as et  # noqa: E402

# The sizes menus and panels draw an application's icon at.
MENU_ICON_SIZES = (16, 22, 24, 32, 48)

# The user's terminal settings, as X resources: what the emulator tests'
# xterm in the dark profile is given on its command line.
XTERM_RESOURCES = """XTerm*geometry: 80x25+0+0
XTerm*faceName: {font}
XTerm*foreground: {fg}
XTerm*background: {bg}
XTerm*termName: xterm-256color
XTerm*scrollBar: false
XTerm*cursorBlink: false
"""


def make_package(config, folder):
    """The .deb cpack makes from the build's package rules, in `folder`."""
    subprocess.run(["cpack", "-G", "DEB", "--config", config, "-B", folder], check=True,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, timeout=600)
    debs = glob.glob(os.path.join(folder, "sudbinka_*.deb"))
    if len(debs) != 1:
        raise et.TestFailure("cpack made %d packages in %s, not one" % (len(debs), folder))
    return debs[0]


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", head[16:24])


def find_in_menu(report, share, path):
    """The desktop entries an application menu puts under Games, checked as
    the menu reads them: the program's, with its command and icon."""
    games = []
    for entry_path in sorted(glob.glob(os.path.join(share, "applications", "*.desktop"))):
        entry = configparser.ConfigParser(interpolation=None)
        entry.optionxform = str
        entry.read(entry_path, encoding="utf-8")
        if not entry.has_section("Desktop Entry"):
            continue
        keys = entry["Desktop Entry"]
        shown = keys.get("Type") == "Application" and keys.get("NoDisplay") != "true" \
            and keys.get("Hidden") != "true"
        if shown and "Game" in keys.get("Categories", "").split(";"):
            games.append((entry_path, keys))
    report.record("in the Games menu", len(games) == 1,
                  "%d entries under Games: %s" % (len(games), ", ".join(
                      os.path.basename(p) for p, _ in games) or "none"))
    if len(games) != 1:
        raise et.TestFailure("no one desktop entry under Games")
    entry_path, keys = games[0]
    report.record("started in a terminal", keys.get("Terminal") == "true",
                  "Terminal=%s" % keys.get("Terminal"))
    command = keys.get("Exec", "").split()
    found = command and shutil.which(command[0], path=path)
    report.record("command on the PATH", bool(found) and found.startswith(share[:-len("share")]),
                  "Exec=%s, found as %s" % (keys.get("Exec"), found))
    icon = keys.get("Icon", "")
    hicolor = os.path.join(share, "icons", "hicolor")
    missing = []
    for size in MENU_ICON_SIZES:
        png = os.path.join(hicolor, "%dx%d" % (size, size), "apps", icon + ".png")
        if not os.path.isfile(png) or png_size(png) != (size, size):
            missing.append("%dx%d" % (size, size))
    if not os.path.isfile(os.path.join(hicolor, "scalable", "apps", icon + ".svg")):
        missing.append("scalable")
    report.record("icon in the hicolor theme", bool(icon) and not missing,
                  "Icon=%s; %s" % (icon, "missing or of the wrong size: " + ", ".join(missing)
                                   if missing else "every menu size and the scalable one"))
    return entry_path


class LaunchedTerminal(et.Terminal):
    """The terminal window the launcher opened: the xterm window shown under
    xterm's own name (the measuring window had a name of its own)."""

    def __init__(self, xserver, launcher):
        self.x, self.launcher, self.grid = xserver, launcher, None
        self.window = et.wait_until(20, "a terminal window appearing", self._xterm_window, 0.1)

    def _xterm_window(self):
        from Xlib import X
        for w in self.x.root.query_tree().children:
            try:
                if w.get_attributes().map_state == X.IsViewable and \
                        w.get_wm_class() == ("xterm", "XTerm"):
                    return w
            except Exception:
                continue
        return None

    def close(self):
        # The launcher has gone; the terminal it started is in its group.
        try:
            os.killpg(self.launcher.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass


def run(args, screens, report, work):
    root = os.path.join(work, "root")
    deb = make_package(args.package_config, os.path.join(work, "package"))
    subprocess.run(["dpkg-deb", "-x", deb, root], check=True, timeout=60)
    share = os.path.join(root, "usr", "share")

    # The session's PATH: the package's games folder, and one terminal.
    terminals = os.path.join(work, "bin")
    os.mkdir(terminals)
    os.symlink(shutil.which("xterm"), os.path.join(terminals, "xterm"))
    path = terminals + os.pathsep + os.path.join(root, "usr", "games")
    entry = find_in_menu(report, share, path)

    x = et.XServer()
    try:
        env = {k: v for k, v in os.environ.items() if not k.startswith(("XDG_", "LC_"))}
        measured = et.measure(x, args, work, env)
        print("measured: " + measured.summary(), flush=True)

        fg, bg = (et.hex_colour(c) for c in et.PROFILES[args.profile])
        resources = os.path.join(work, "xterm.resources")
        with open(resources, "w") as f:
            f.write(XTERM_RESOURCES.format(font=et.FONT, fg=fg, bg=bg))
        home = os.path.join(work, "home")
        env.update(PATH=path, DISPLAY=x.name, HOME=home, LANG="C.UTF-8",
                   XENVIRONMENT=resources, XDG_DATA_DIRS=share,
                   XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   XDG_DATA_HOME=os.path.join(home, ".local/share"),
                   XDG_CACHE_HOME=os.path.join(home, ".cache"), XDG_RUNTIME_DIR=work)
        env.pop("ESCDELAY", None)
        with open(os.path.join(work, "gio.log"), "w") as log:
            launcher = subprocess.Popen([shutil.which("gio"), "launch", entry], env=env, cwd=home,
                                        stdin=subprocess.DEVNULL, stdout=log,
                                        stderr=subprocess.STDOUT, preexec_fn=et.child_setup)
            status = launcher.wait(30)
        with open(os.path.join(work, "gio.log")) as f:
            said = f.read().strip()
        report.record("gio launch", status == 0, "status %d%s" % (
            status, ": " + said if said else ""))
        term = LaunchedTerminal(x, launcher)
        try:
            size = term.size()
            report.record("terminal 80x25", size == measured.window_size,
                          "the window is %dx%d, an 80x25 xterm %dx%d" % (
                              size + measured.window_size), term.capture())
            term.grid = measured.grid
            intro = screens["intro"]
            palette = et.Expectation(measured, args.profile, exact=False)
            try:
                capture, looks = et.wait_for_screen(term, intro, palette, 30)
                report.record("intro shows", True, "the program's intro, started from its menu")
                et.check_backgrounds(report, "intro backgrounds", intro, capture, looks, palette)
            except et.TestFailure as e:
                report.record("intro shows", False, str(e), e.capture)
        finally:
            term.close()
    finally:
        x.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--package-config", required=True)
    parser.add_argument("--expected-screens", required=True)
    parser.add_argument("--output", required=True)
    args = parser.parse_args()
    args.emulator, args.profile = "xterm", "dark"

    missing = et.missing_packages("xterm")
    for tool, package in (("gio", "libglib2.0-bin"), ("cpack", "cmake"), ("dpkg-deb", "dpkg")):
        if shutil.which(tool) is None:
            missing.append((tool, package))
    if missing:
        for what, package in missing:
            print("FAIL: %s is missing; install it with: apt-get install -y %s" % (what, package))
        return 1
    expected = et.prepare_output(args)

    report = et.Report(args.output)
    started = time.monotonic()
    work = tempfile.mkdtemp(prefix="sudbinka-desktop-entry.")
    try:
        run(args, et.read_expected_screens(expected), report, work)
    except et.TestFailure as e:
        report.record("the desktop entry", False, str(e), e.capture)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    report.write()
    failed = report.failed()
    print("%s: the desktop entry in xterm: %d passed, %d failed in %.1f s" % (
        "FAIL" if failed else "PASS", len(report.results) - len(failed), len(failed),
        time.monotonic() - started))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
