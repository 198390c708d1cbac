#!/usr/bin/env python3
"""The installed editor as a user meets it on a desktop, for scripts/check-package.sh.

    check-installed-editor.py DESKTOP-FILE

Run as an ordinary user in a root where the garbwise package, Xvfb and xdotool are installed.
Starts a private X server (Xvfb), then garbwise twice from the Exec line of the desktop entry,
its field codes filled in the way a desktop fills them:
  1. from the menu (%f left out): the editor makes the user's skins folder and seeds it with
     the bundled skins; closed again with OK;
  2. with the user's seeded aqua.skin.ini for %f, as the file manager opens a skin: the value
     text of the battery made bold or not through its part menu ("Bold"), saved with "Menu",
     "Save" and "Yes", the saved file compared with the bundled one, the screen kept as
     $XDG_RUNTIME_DIR/editor.png, then the editor closed with OK and "No";
  3. with the bundled aqua.skin.ini for %f: the same change, whose save the editor refuses
     with a message, since the folder belongs to the system; closed with OK and "No".
Each start is waited for on the editor's own socket (it answers "find" for its main window
and "windows" with what the device screen shows); each tap goes through xdotool at the place
that report names. Prints each step; exits 1 at the first thing that is not as it should be.
"""
import hashlib
import json
import os
import pwd
import shlex
import socket
import subprocess
import sys
import time

BUNDLED = "/usr/lib/garbwise/skins"
MENU_BUTTON = 1001  # the main window's "Menu" button
PART_LIST = 1006  # the main window's list of the current item's parts
SKIN_LABEL = 1007  # the main window's label with the open skin's path
YES, NO = 6, 7  # the message box's buttons
OK = 1  # the OK soft key
VALUE_TEXT_ROW = 2  # the part list's row of the value text


class Failure(Exception):
    pass


def say(text):
    print(text, flush=True)


def desktop_value(path, key):
    """The value of KEY in the [Desktop Entry] group, with the string escapes undone."""
    group = None
    with open(path, encoding="utf-8") as entry:
        for line in entry:
            line = line.rstrip("\n")
            if line.startswith("["):
                group = line.strip("[]")
            elif group == "Desktop Entry" and "=" in line and line.split("=", 1)[0].strip() == key:
                value = line.split("=", 1)[1].strip()
                for escape, char in (("\\s", " "), ("\\n", "\n"), ("\\t", "\t"), ("\\r", "\r")):
                    value = value.replace(escape, char)
                return value
    raise Failure(f"{path} has no {key}=")


def expand_exec(path, files):
    """The program and arguments of the entry's Exec line for FILES, as a desktop makes them:
    %f is one file (left out without one), %F every file, %i the icon, %c the name, %k the
    entry itself, %% a percent sign; other field codes are dropped."""
    argv = []
    for word in shlex.split(desktop_value(path, "Exec")):
        if word in ("%f", "%u"):
            argv.extend(files[:1])
        elif word in ("%F", "%U"):
            argv.extend(files)
        elif word == "%i":
            argv.extend(["--icon", desktop_value(path, "Icon")])
        else:
            out, i = "", 0
            while i < len(word):
                if word[i] == "%" and i + 1 < len(word):
                    code = word[i + 1]
                    out += {"%": "%", "c": desktop_value(path, "Name"), "k": path}.get(code, "")
                    i += 2
                else:
                    out += word[i]
                    i += 1
            argv.append(out)
    return argv


class Desktop:
    """A private X server and the user's session around it."""

    def __init__(self, runtime):
        self.runtime = runtime
        self.socket = os.path.join(runtime, "garbwise-instance")
        self.env = dict(os.environ)
        for name in ("WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "GARBWISE_INSTANCE_SOCKET", "GARBWISE_HOME"):
            self.env.pop(name, None)
        self.env.update({"XDG_RUNTIME_DIR": runtime, "NO_AT_BRIDGE": "1"})
        read, write = os.pipe()
        self.log = open(os.path.join(runtime, "xvfb.log"), "w")
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-nolisten", "tcp", "-screen", "0", "1920x1080x24"],
            pass_fds=(write,), stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.STDOUT)
        os.close(write)
        number = b""
        deadline = time.monotonic() + 15
        while not number.endswith(b"\n") and time.monotonic() < deadline:
            chunk = os.read(read, 16)
            if not chunk:
                break
            number += chunk
        os.close(read)
        if not number.endswith(b"\n"):
            raise Failure("Xvfb did not start: " + open(self.log.name).read())
        self.env["DISPLAY"] = ":" + number.decode().strip()
        say(f"Xvfb on display {self.env['DISPLAY']} (1920x1080), XDG_RUNTIME_DIR={runtime}")

    def close(self):
        self.server.terminate()
        self.server.wait(10)

    def tool(self, *argv, timeout=10):
        run = subprocess.run(list(argv), env=self.env, capture_output=True, text=True, timeout=timeout)
        return run.returncode, run.stdout + run.stderr

    def xdotool(self, *args):
        code, output = self.tool("xdotool", *args)
        if code != 0:
            raise Failure(f"xdotool {' '.join(args)} failed: {output}")
        return output

    def ask(self, request, timeout=5.0):
        """One request line to the running editor, its answer line; "" when none answers."""
        try:
            with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as peer:
                peer.settimeout(timeout)
                peer.connect(self.socket)
                peer.sendall((request + "\n").encode())
                reply = b""
                while b"\n" not in reply:
                    chunk = peer.recv(65536)
                    if not chunk:
                        break
                    reply += chunk
                return reply.decode("utf-8", "replace").split("\n", 1)[0]
        except OSError:
            return ""


class Editor:
    """garbwise started as the desktop starts it, and driven through its screen report."""

    def __init__(self, desktop, argv, name):
        self.desktop = desktop
        self.output = os.path.join(desktop.runtime, name + ".out")
        say(f"$ {shlex.join(argv)}")
        with open(self.output, "w") as out:
            self.process = subprocess.Popen(argv, env=desktop.env, cwd=os.path.expanduser("~"),
                                            stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT)
        self.area = None

    def printed(self):
        with open(self.output, errors="replace") as out:
            return out.read()

    def wait_for_window(self, timeout=30):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise Failure(f"garbwise ended ({self.process.returncode}) before its window showed:\n{self.printed()}")
            if self.desktop.ask("find Dialog\tVantel Garbwise", 1) == "yes":
                break
            time.sleep(0.1)
        else:
            raise Failure(f"no main window answered \"find\" in {timeout} s:\n{self.printed()}")
        code, window = self.desktop.tool("xdotool", "search", "--sync", "--onlyvisible", "--name",
                                         "(^| - )Vantel Garbwise$", timeout=timeout)
        if code != 0:
            raise Failure("no visible X window \"Vantel Garbwise\": " + window)
        window = window.split()[0]
        _, title = self.desktop.tool("xdotool", "getwindowname", window)
        say(f"find Dialog\tVantel Garbwise -> yes; X window {window} \"{title.strip()}\"")
        geometry = self.desktop.ask("geometry")
        say(f"geometry -> {geometry}")
        parts = geometry.split()
        if len(parts) != 7 or parts[0] != "ok":
            raise Failure("the editor did not tell where its screen is: " + geometry)
        self.area = [int(p) for p in parts[1:]]
        self.desktop.xdotool("windowfocus", "--sync", window)
        return self.wait_for(lambda look: control(look, MENU_BUTTON) is not None, "the \"Menu\" button")

    def look(self):
        answer = self.desktop.ask("windows")
        return json.loads(answer[3:]) if answer.startswith("ok ") else None

    def wait_for(self, done, what, timeout=20):
        deadline = time.monotonic() + timeout
        look = None
        while time.monotonic() < deadline:
            look = self.look()
            if look is not None and done(look):
                return look
            time.sleep(0.05)
        raise Failure(f"the screen never showed {what} in {timeout} s; it showed: {json.dumps(look)[:3000]}")

    def wait_for_top(self, text):
        return self.wait_for(lambda l: top(l).get("text") == text and not l.get("menus"), f"\"{text}\" on top")

    def wait_for_main_window(self):
        return self.wait_for(lambda l: len(l["windows"]) == 1 and not l.get("menus") and control(l, PART_LIST),
                             "the main window alone")

    def tap(self, rect, button=1):
        """The stylus (or its tap and hold, the right button) at the middle of a device rectangle."""
        x, y, w, h = rect
        if w <= 0 or h <= 0:
            raise Failure(f"nothing to tap at {rect}")
        left, upper, _, _, _, scale = self.area
        px = left + (x + w // 2) * scale + scale // 2
        py = upper + (y + h // 2) * scale + scale // 2
        self.desktop.xdotool("mousemove", str(max(0, px)), str(max(0, py)), "click", str(button))

    def choose(self, text):
        look = self.wait_for(lambda l: menu_entry(l, text) is not None, f"the menu entry \"{text}\"")
        self.tap(menu_entry(look, text)["rect"])

    def choose_from_main_menu(self, *path):
        look = self.wait_for(lambda l: control(l, MENU_BUTTON) and len(l["windows"]) == 1, "the main window")
        self.tap(control(look, MENU_BUTTON)["rect"])
        for entry in path:
            self.choose(entry)

    def part_menu(self, row):
        """Selects the part list's row by its text and opens its part menu; answers the menu."""
        look = self.wait_for(lambda l: len(rows(l)) > row, "the part list")
        x, y, w, h = rows(look)[row]["rect"]
        text_half = [x + w // 2, y, w - w // 2, h]
        self.tap(text_half)
        self.wait_for(lambda l: control(l, PART_LIST).get("mark") == row, f"part row {row} selected")
        self.tap(text_half, button=3)
        return self.wait_for(lambda l: menu_entry(l, "Bold") is not None, "the part menu")

    def soft_key(self, command):
        look = self.wait_for(lambda l: any(k["command"] == command for k in l.get("keys", [])), "the soft key")
        self.tap(next(k for k in look["keys"] if k["command"] == command)["rect"])

    def press(self, button):
        look = self.wait_for(lambda l: control(l, button) is not None, f"the button {button}")
        self.tap(control(look, button)["rect"])

    def wait_for_exit(self, timeout=15):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            raise Failure(f"garbwise did not end within {timeout} s:\n{self.printed()}")


def top(look):
    return look["windows"][0] if look and look.get("windows") else {}


def control(look, id):
    for c in top(look).get("controls", []):
        if c.get("id") == id:
            return c
    return None


def rows(look):
    c = control(look, PART_LIST)
    return c.get("rows", []) if c else []


def menu_entry(look, text):
    for menu in reversed(look.get("menus", [])):
        for entry in menu.get("entries", []):
            if entry.get("text") == text:
                return entry
    return None


def texts(look):
    return [c.get("text", "") for c in top(look).get("controls", [])]


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def skin_lines(path):
    with open(path, "rb") as f:
        return f.read().decode("utf-16").splitlines()


def check_ended(editor):
    code = editor.wait_for_exit()
    printed = editor.printed()
    say(f"garbwise ended with exit code {code}; it printed {'nothing' if not printed else ':'}")
    if printed:
        say(printed.rstrip())
    if code != 0:
        raise Failure(f"garbwise ended with exit code {code}")


def main():
    entry = sys.argv[1]
    home = os.path.expanduser("~")
    data = os.environ.get("XDG_DATA_HOME") or os.path.join(home, ".local", "share")
    skins = os.path.join(data, "garbwise", "skins")
    say(f"user {pwd.getpwuid(os.getuid()).pw_name} (uid {os.getuid()}), HOME={home}")
    say(f"{entry}: Exec={desktop_value(entry, 'Exec')}")
    if os.path.exists(skins):
        raise Failure(f"{skins} exists before the first start")
    bundled = {}
    for folder, _, files in os.walk(BUNDLED):
        for name in files:
            path = os.path.join(folder, name)
            bundled[path] = digest(path)

    desktop = Desktop(os.environ["XDG_RUNTIME_DIR"])
    try:
        say("-- 1. from the menu: Exec with %f left out")
        editor = Editor(desktop, expand_exec(entry, []), "menu")
        look = editor.wait_for_window()
        label = control(look, SKIN_LABEL) or {}
        say(f"main window up; the skin label shows \"{label.get('text', '')}\"")
        seeded = sorted(os.path.relpath(os.path.join(f, n), skins) for f, _, ns in os.walk(skins) for n in ns)
        say(f"{skins}: {len(seeded)} files seeded, e.g. {', '.join(s for s in seeded if s.endswith('.ini'))}")
        if "aqua.skin.ini" not in seeded:
            raise Failure("the user's skins folder has no aqua.skin.ini")
        editor.soft_key(OK)
        say("OK tapped (no skin open)")
        check_ended(editor)

        user_skin = os.path.join(skins, "aqua.skin.ini")
        say(f"-- 2. the user's skin opened as the file manager opens it: Exec with %f = {user_skin}")
        editor = Editor(desktop, expand_exec(entry, [user_skin]), "file")
        look = editor.wait_for_window()
        look = editor.wait_for(lambda l: (control(l, SKIN_LABEL) or {}).get("text", "").endswith("aqua.skin.ini"),
                               "aqua.skin.ini open")
        say(f"the skin label shows \"{control(look, SKIN_LABEL)['text']}\"; "
            f"the part list: {[r.get('text') for r in rows(look)]}")
        menu = editor.part_menu(VALUE_TEXT_ROW)
        bold = menu_entry(menu, "Bold")
        say(f"part menu of row {VALUE_TEXT_ROW}: {[e.get('text', '-') or '-' for e in menu['menus'][-1]['entries']]}; "
            f"\"Bold\" checked: {bold.get('checked')}")
        editor.tap(bold["rect"])
        editor.wait_for_main_window()
        menu = editor.part_menu(VALUE_TEXT_ROW)
        now = menu_entry(menu, "Bold").get("checked")
        say(f"chose \"Bold\"; the part menu now shows it checked: {now}")
        if now == bold.get("checked"):
            raise Failure("\"Bold\" did not change")
        editor.desktop.xdotool("key", "--clearmodifiers", "Escape")
        editor.wait_for_main_window()

        editor.choose_from_main_menu("Save")
        look = editor.wait_for_top("Save skin?")
        say(f"\"Menu\", \"Save\": a box \"Save skin?\" showing {[t for t in texts(look) if t]}")
        editor.press(YES)
        look = editor.wait_for(lambda l: not l.get("menus") and (len(l["windows"]) == 1 or top(l).get("text") != "Save skin?"),
                               "the main window back or a message")
        if len(look["windows"]) != 1:
            raise Failure(f"after Yes the editor shows \"{top(look).get('text')}\": {[t for t in texts(look) if t]}")
        say("answered Yes; the main window is back")

        before, after = skin_lines(os.path.join(BUNDLED, "aqua.skin.ini")), skin_lines(user_skin)
        changed = [(i, a, b) for i, (a, b) in enumerate(zip(before, after)) if a != b]
        say(f"{user_skin}: {os.path.getsize(user_skin)} bytes, bundled copy "
            f"{os.path.getsize(os.path.join(BUNDLED, 'aqua.skin.ini'))} bytes; lines that differ (UTF-16 decoded):")
        section = ""
        sections = {}
        for i, line in enumerate(after):
            if line.startswith("["):
                section = line
            sections[i] = section
        for i, a, b in changed:
            say(f"  line {i + 1} in {sections[i]}: {a!r} -> {b!r}")
        expected = "TextBold=0" if bold.get("checked") else "TextBold=1"
        if len(before) != len(after) or [(sections[i], b) for i, _, b in changed] != [("[battery]", expected)]:
            raise Failure(f"the saved skin is not the bundled one with {expected} in [battery]")
        moved = [p for p, d in bundled.items() if not os.path.exists(p) or digest(p) != d]
        if moved:
            raise Failure(f"bundled files changed: {moved}")
        say(f"the {len(bundled)} bundled files under {BUNDLED} are as installed")
        shot = os.path.join(desktop.runtime, "editor.png")
        answer = desktop.ask("screenshot " + shot)
        if answer != "ok" or not os.path.exists(shot):
            raise Failure(f"the screenshot request answered \"{answer}\"")
        say(f"screenshot {shot} -> ok ({os.path.getsize(shot)} bytes)")

        editor.soft_key(OK)
        editor.wait_for_top("Save skin?")
        say("OK asks \"Save skin?\" again; answered No")
        editor.press(NO)
        check_ended(editor)
        if skin_lines(user_skin) != after:
            raise Failure("the skin changed after No")

        # A bundled skin opened by its own path (a file manager in /usr/lib/garbwise/skins) opens,
        # but its folder belongs to the system: saving it says so, and the file stays as it was.
        bundled_skin = os.path.join(BUNDLED, "aqua.skin.ini")
        say(f"-- 3. a bundled skin opened by its path: Exec with %f = {bundled_skin}")
        editor = Editor(desktop, expand_exec(entry, [bundled_skin]), "bundled")
        editor.wait_for_window()
        menu = editor.part_menu(VALUE_TEXT_ROW)
        editor.tap(menu_entry(menu, "Bold")["rect"])
        editor.wait_for_main_window()
        editor.choose_from_main_menu("Save")
        editor.wait_for_top("Save skin?")
        editor.press(YES)
        look = editor.wait_for(lambda l: any(t.startswith("Could not save skin") for t in texts(l)),
                               "\"Could not save skin\"")
        say(f"chose \"Bold\", \"Menu\", \"Save\", Yes: a box says {[t for t in texts(look) if t]}")
        if digest(bundled_skin) != bundled[bundled_skin]:
            raise Failure("the bundled skin changed")
        editor.press(OK)
        editor.wait_for_main_window()
        editor.soft_key(OK)
        editor.wait_for_top("Save skin?")
        editor.press(NO)
        say("OK, then No to \"Save skin?\"")
        check_ended(editor)
        say(f"{bundled_skin} is as installed")
    finally:
        desktop.close()
    say("the installed editor started from its desktop entry, saved into the user's skins folder and ended cleanly")


if __name__ == "__main__":
    try:
        main()
    except Failure as failure:
        say(f"FAIL: {failure}")
        sys.exit(1)
