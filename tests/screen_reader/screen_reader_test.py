#!/usr/bin/env python3
"""Orca, the screen reader, takes a blind user through the program, from
the intro through a love reading and the pagers to the credits, and each
step checks what Orca said (its debug log's spoken lines): the page in a
browser (firefox or chromium) or the program in xfce4-terminal with
--screen-reader. Keys are X key events. While the program waits for a key
no text may be said twice within a second.

    screen_reader_test.py page firefox|chromium SITE
    screen_reader_test.py terminal PROGRAM

Without Orca, its services or the browser it fails and names the package;
it never stands a fake reader in for Orca."""

import functools
import http.server
import os
import shutil
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from orca_session import Failure, ScreenReader, missing_tools  # noqa: E402

# Generous: Orca handles every event in Python with its whole debug log on,
# and on two busy cores a screen can take seconds to be said.
STEP = 45


def serve(site):
    class Quiet(http.server.SimpleHTTPRequestHandler):
        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Quiet, directory=site))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, "http://127.0.0.1:%d/" % server.server_address[1]


def firefox(reader, work, url):
    profile = os.path.join(work, "firefox")
    os.makedirs(profile)
    prefs = {"accessibility.force_disabled": -1, "browser.newtab.preload": False,
             "browser.shell.checkDefaultBrowser": False, "browser.aboutwelcome.enabled": False,
             "browser.startup.homepage_override.mstone": '"ignore"',
             "datareporting.policy.dataSubmissionEnabled": False,
             "toolkit.telemetry.reportingpolicy.firstRun": False, "app.update.auto": False,
             "browser.sessionstore.resume_from_crash": False, "browser.translations.enable": False}
    with open(os.path.join(profile, "user.js"), "w") as f:
        for key, value in prefs.items():
            f.write('user_pref("%s", %s);\n' % (key, str(value).lower() if isinstance(value, bool) else value))
    return reader.spawn(["firefox-esr", "--no-remote", "--profile", profile,
                         "--width", "1024", "--height", "768", url], "browser.log")


def chromium(reader, work, url):
    command = [shutil.which("chromium") or "chromium-browser",
               "--user-data-dir=" + os.path.join(work, "chromium"), "--no-first-run",
               "--no-default-browser-check", "--force-renderer-accessibility", "--disable-gpu",
               "--disable-features=Translate", "--password-store=basic",
               "--window-size=1024,768", "--window-position=0,0", url]
    if os.getuid() == 0:
        command.insert(1, "--no-sandbox")
    return reader.spawn(command, "browser.log")


class Walk:
    """The steps, each a key and what Orca must then say."""

    def __init__(self, reader, chosen, label_after_enter=True, menu_after_esc=True, page=False):
        self.reader = reader
        self.menu_after_esc = menu_after_esc
        self.page = page
        self.label_after_enter = label_after_enter
        # What says a new screen's highlighted item: the page's "Odabrano:"
        # before it, the terminal's line under the cursor.
        self.chosen = chosen
        # While a reading's stream runs, prophecies are drawn at random 20
        # times a second from a score of texts: the same text comes again,
        # written anew further on, and is rightly said again. Said twice
        # from one place on the screen is still a repeat.
        self.in_stream = False
        self.heard = []  # everything said, in order
        self.between_keys = [[]]  # what was said between one key and the next

    def hear(self, text, what=None):
        said = self.reader.wait_for_speech(lambda u: text in u.text, STEP, what or repr(text))
        self.heard += said
        self.between_keys[-1] += said
        return said

    def keys_go(self):
        # A person hears the screen out before the next key: the program is
        # then waiting for it, its screen drawn.
        time.sleep(0.7)
        said = self.reader.new_utterances()
        self.heard += said
        self.between_keys[-1] += said
        self.check_repeats(self.between_keys[-1], by_place=self.in_stream)
        self.between_keys.append([])

    def press(self, key, text, what=None):
        self.keys_go()
        self.reader.key(key)
        return self.hear(text, what)

    def type(self, letters, text):
        self.keys_go()
        self.reader.type(letters)
        self.reader.key("Return")
        if not self.label_after_enter:
            # Orca says nothing of a cursor moved after Enter in a terminal:
            # the person asks for the line under it (the review key KP 8),
            # where the next field's label must stand.
            self.hear("return")
            self.keys_go()
            self.reader.key("KP_Up")
        return self.hear(text)

    @staticmethod
    def check_repeats(said, by_place=False):
        # Orca names the browser's window ("Mozilla Firefox frame.") each
        # time it is activated, which a browser starting up may do twice in
        # a moment: that is the window, not the program's screen.
        repeats = [(a, b) for i, a in enumerate(said) for b in said[i + 1:]
                   if a.text.strip() and not a.text.endswith(" frame.") and a.text == b.text and
                   b.at - a.at < 1.0 and (not by_place or a.place == b.place)]
        if repeats:
            raise Failure("said more than once within a second without a key: %r" % repeats[:3])

    def quiet_check(self):
        """Waits a while, the program waiting for a key: no text may come
        twice within a second (the blink, a flood of re-reads)."""
        time.sleep(1.5)
        said = self.reader.new_utterances()
        self.heard += said
        self.between_keys[-1] += said
        self.check_repeats(self.between_keys[-1])

    def run(self, end):
        intro = "Pritisnite bilo koju tipku za nastavak!"
        self.hear(intro, "the intro")
        self.quiet_check()
        times = sum(u.text.count(intro) for u in self.heard)
        if times != 1:
            raise Failure("the intro's text was said %d times: %r" % (times, self.heard))
        # The first key goes to the program, not to the reader.
        self.press("Down", self.chosen + "Jako Spori kompjuter", "the speed menu")
        for key, item in [("Down", "Spori kompjuter (oko 386SX"), ("Down", "Srednji kompjuter"),
                          ("Down", "Brzi kompjuter"), ("Up", "Srednji kompjuter"),
                          ("Up", "Spori kompjuter (oko 386SX")]:
            self.press(key, item)
            self.quiet_check()
        self.press("Return", self.chosen + "START SUDBINKE", "the main menu")
        menu = ["START SUDBINKE", "POVIJEST SUDBINKE", "O AUTORU SUDBINKE", "IZLAZAK IZ SUDBINKE"]
        for item in menu[1:]:
            self.press("Down", item)
        for item in reversed(menu[:-1]):
            self.press("Up", item)
        self.quiet_check()
        # The form, field by field, then the reading types.
        self.press("Return", "Neko Ime:", "the form")
        self.type("Brenka", "Neki broj:")
        self.type("7", "Neki Dan:")
        self.type("pon", self.chosen + "Ljubavna Sudbinka")
        self.press("Down", "Skolska Sudbinka")
        self.press("Down", "Prijateljska Sudbinka")
        self.press("Up", "Skolska Sudbinka")
        self.press("Up", "Ljubavna Sudbinka")
        self.quiet_check()
        # The love reading with the '@' key: its first prophecy is known.
        self.reader.type("@")
        self.in_stream = True
        self.press("Return", "Brenka ce prohodati s tobom 01.01.2000 !!!", "the first prophecy")
        if self.menu_after_esc:
            self.press("Escape", self.chosen + "START SUDBINKE", "the main menu again")
            self.in_stream = False
        else:
            # Orca speaks what appears after Enter, not after Esc: the main
            # menu comes back unsaid, and the person's first Down and Up in
            # it say its items.
            self.press("Escape", "escape")
            self.press("Down", "POVIJEST SUDBINKE", "the main menu again")
            self.in_stream = False  # what the stream said after Esc is checked
            self.press("Up", "START SUDBINKE")
        if self.page:
            # Away to the page's buttons and back by Shift+Tab: the screen
            # takes the keys again at once. (Orca 43 names neither the
            # button nor the screen: a move out of an application or into
            # one is to it a change of document, which it follows silently.)
            self.press("Tab", "tab", "Tab")
            self.press("shift+Tab", "shift", "Shift+Tab")
            self.press("Down", "POVIJEST SUDBINKE")
            self.press("Up", "START SUDBINKE")
        # The pagers, page by page, to their closing page.
        self.press("Down", "POVIJEST SUDBINKE")
        self.press("Return", "IDUCA STRANICA", "the history page")
        self.quiet_check()
        self.press("Return", "@-MAIL ME ON", "the closing page")
        self.press("Return", self.chosen + "START SUDBINKE", "the main menu after the history")
        self.press("Down", "POVIJEST SUDBINKE")
        self.press("Down", "O AUTORU SUDBINKE")
        self.press("Return", "IDUCA STRANICA", "the about pager's first page")
        self.press("Return", "Snail-Mail:", "the about pager's second page")
        self.quiet_check()
        self.press("Return", "@-MAIL ME ON", "the closing page")
        self.press("Return", self.chosen + "START SUDBINKE", "the main menu after the about pager")
        for item in menu[1:]:
            self.press("Down", item)
        said = self.press("Return", "BY: GrUmBaLo", "the credits")
        if end and not any(end in u.text for u in said):
            self.hear(end, "the end of the program")
        self.quiet_check()


def page(work, engine, site):
    server, url = serve(site)
    reader = None
    try:
        reader = ScreenReader(work)
        browser = (firefox if engine == "firefox" else chromium)(reader, work, url)
        reader.focus_window(browser.pid)
        Walk(reader, "Odabrano: ", page=True).run(end="Program je završio")
    finally:
        if reader:
            reader.close()
        server.shutdown()


def terminal(work, program):
    reader = None
    try:
        reader = ScreenReader(work)
        # As a person starts it: a shell in the terminal, the command typed.
        bin_dir = os.path.join(work, "bin")
        os.makedirs(bin_dir)
        os.symlink(os.path.abspath(program), os.path.join(bin_dir, "sudbinka"))
        env = dict(reader.env, SHELL="/bin/sh", PS1="$ ", ENV="",
                   PATH=bin_dir + os.pathsep + reader.env.get("PATH", "/usr/bin:/bin"))
        window = reader.spawn(["xfce4-terminal", "--disable-server", "--geometry", "80x25+0+0",
                               "--hide-menubar", "--hide-toolbar", "--hide-scrollbar",
                               "-x", "sh", "-i"], "terminal.log", env=env)
        reader.focus_window(window.pid)
        time.sleep(3)
        reader.type("sudbinka --screen-reader")
        time.sleep(1.5)
        reader.mark()  # the letters typed, each said, are not the program's
        reader.key("Return")
        Walk(reader, "", label_after_enter=False, menu_after_esc=False).run(end=None)
    finally:
        if reader:
            reader.close()


def main():
    if len(sys.argv) < 3 or sys.argv[1] not in ("page", "terminal") or \
            (sys.argv[1] == "page" and (len(sys.argv) != 4 or sys.argv[2] not in ("firefox", "chromium"))):
        print(__doc__, file=sys.stderr)
        return 2
    extra = {"firefox": [("firefox-esr", "firefox-esr")], "chromium": [("chromium", "chromium")]}
    needs = extra.get(sys.argv[2], []) if sys.argv[1] == "page" else [("xfce4-terminal", "xfce4-terminal")]
    missing = missing_tools(needs)
    if missing:
        print("FAIL: the screen-reader test needs %s; install with: apt-get install %s"
              % (", ".join(missing), " ".join(missing)), file=sys.stderr)
        return 1
    started = time.monotonic()
    work = tempfile.mkdtemp(prefix="sudbinka-orca-")
    try:
        if sys.argv[1] == "page":
            page(work, sys.argv[2], sys.argv[3])
        else:
            terminal(work, sys.argv[2])
    except Failure as failure:
        print("FAIL: %s\n(Orca's debug log and the other logs are in %s)" % (failure, work),
              file=sys.stderr)
        return 1
    shutil.rmtree(work, ignore_errors=True)
    print("ok: Orca spoke every step (%d s)" % (time.monotonic() - started))
    return 0


if __name__ == "__main__":
    sys.exit(main())
