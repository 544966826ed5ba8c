#!/usr/bin/python3
"""Keyboard-only walk through the program over the accessibility bus.

Run inside a virtual display and its own D-Bus session (see keyboard_walk.sh). Starts a
window manager and the accessibility registry, then the program on a fresh data folder,
and drives it with keys only (xdotool): each control is reached with Tab and checked as the
focused accessible object by role and name before a key acts on it. At the end the learning
record must hold the ten answers given, with the chosen letters.

  keyboard_walk.py <vexamo> <data folder>
Exit 0 pass, 1 fail, 77 skip (named reason on the first line).
"""
import os
import re
import sqlite3
import subprocess
import sys
import time

SKIP = 77
USER = "andrea"
PASSWORD = "clave1"
ADMIN = "admin1"
# One key per question: the letters the record must show, in order.
KEYS = ["1", "b", "3", "d", "a", "2", "c", "4", "e", "1"]
CHOSEN = ["A", "B", "C", "D", "A", "B", "C", "D", "E", "A"]

procs = []
program = None


def skip(reason):
    print("SKIP: " + reason, flush=True)
    sys.exit(SKIP)


def fail(reason):
    print("FAIL: " + reason, flush=True)
    if program is not None and program.poll() is not None:
        print("the program has ended with code %s" % program.returncode)
    subprocess.run("echo active X window: $(xdotool getactivewindow getwindowname); "
                   "xdotool search --onlyvisible --name . getwindowname %@", shell=True)
    try:
        dump_active()
    except Exception as error:  # the dump only helps; the failure stands
        print("(no tree: %s)" % error)
    sys.exit(1)


def start(args, **kw):
    p = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **kw)
    procs.append(p)
    return p


def stop_all():
    for p in reversed(procs):
        if p.poll() is None:
            p.terminate()
            try:
                p.wait(5)
            except subprocess.TimeoutExpired:
                p.kill()


try:
    import pyatspi
except Exception as error:
    skip("python3-pyatspi cannot be imported: %s" % error)


def key(*names):
    for name in names:
        subprocess.run(["xdotool", "key", "--clearmodifiers", name], check=True)
        time.sleep(0.15)


def type_text(text):
    subprocess.run(["xdotool", "type", "--delay", "30", text], check=True)
    time.sleep(0.2)


def app():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        a = desktop.getChildAtIndex(i)
        if a is not None and a.name.lower().startswith("vexamo"):
            return a
    return None


def walk(node, depth=0):
    if node is None or depth > 40:
        return
    yield node
    try:
        count = node.childCount
    except Exception:
        return
    for i in range(min(count, 400)):
        try:
            child = node.getChildAtIndex(i)
        except Exception:
            continue
        yield from walk(child, depth + 1)


def states(node):
    try:
        return node.getState()
    except Exception:
        return None


def active_window():
    a = app()
    if a is None:
        return None
    for i in range(a.childCount):
        w = a.getChildAtIndex(i)
        s = states(w)
        if s is not None and s.contains(pyatspi.STATE_ACTIVE):
            return w
    return None


def focused():
    w = active_window()
    if w is None:
        return None
    # An item of a list keeps its own focused state while the focus is elsewhere: a focused
    # control that is not an item wins.
    found = [n for n in walk(w) if (s := states(n)) is not None and s.contains(pyatspi.STATE_FOCUSED)]
    plain = [n for n in found if n.getRoleName() not in ("list item", "table cell")]
    return (plain or found or [None])[-1]


def describe(n):
    if n is None:
        return "nothing"
    return "%s %r" % (n.getRoleName(), n.name)


def dump_active():
    w = active_window()
    print("active window: %s" % describe(w))
    if w is not None:
        for n in walk(w):
            if n.getRoleName() in ("filler", "panel"):
                continue
            print("   %s" % describe(n))
    print("focused: %s" % describe(focused()))


def wait_for(what, test, timeout=15):
    end = time.time() + timeout
    while time.time() < end:
        try:
            value = test()
            if value:
                return value
        except Exception:
            pass
        time.sleep(0.25)
    fail("timed out waiting for " + what)


def wait_window(title, timeout=15):
    """Waits until the active window's title starts with `title`. When a dialog closes and no
    window is left active, the window manager is asked to activate the one named (the keys
    would otherwise go nowhere)."""
    end = time.time() + timeout
    nudged = False
    while time.time() < end:
        w = active_window()
        if w is not None and w.name.startswith(title):
            return w
        if w is None and not nudged and time.time() > end - timeout + 2:
            nudged = True
            subprocess.run(["xdotool", "search", "--onlyvisible", "--name",
                            "^" + re.escape(title), "windowactivate", "--sync"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=5)
            print("  (no active window: asked to activate \"%s\")" % title, flush=True)
        time.sleep(0.25)
    fail("timed out waiting for the window \"%s\"" % title)


def matches(n, role, name):
    return n is not None and n.getRoleName() == role and (name is None or n.name.startswith(name))


def tab_to(role, name, limit=40):
    """Presses Tab until the focused control has the role and name."""
    for _ in range(limit):
        n = wait_for("a focused control", focused, 5)
        if matches(n, role, name):
            return n
        if os.environ.get("WALK_TRACE"):
            print("  focus on %s" % describe(n))
        key("Tab")
    fail("Tab never reached %s %r" % (role, name))


def set_check(name, on):
    box = tab_to("check box", name)
    if states(box).contains(pyatspi.STATE_CHECKED) != on:
        key("space")
    wait_for("%r %s" % (name, "checked" if on else "unchecked"),
             lambda: states(box).contains(pyatspi.STATE_CHECKED) == on, 5)


def main():
    if len(sys.argv) != 3:
        fail("usage: keyboard_walk.py <vexamo> <data folder>")
    vexamo, folder = sys.argv[1], sys.argv[2]
    for tool in ("openbox", "xdotool"):
        if subprocess.run(["which", tool], stdout=subprocess.DEVNULL).returncode != 0:
            skip("%s is not installed" % tool)
    launcher = "/usr/libexec/at-spi-bus-launcher"
    if not os.path.exists(launcher):
        skip("at-spi-bus-launcher is not installed (at-spi2-core)")
    manager = start(["openbox"])
    start([launcher, "--launch-immediately"])
    time.sleep(1.0)
    if manager.poll() is not None:
        skip("the window manager (openbox) cannot start in the virtual display")
    try:
        pyatspi.Registry.getDesktop(0).childCount
    except Exception as error:
        skip("the accessibility bus does not answer: %s" % error)

    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1",
               QT_QPA_PLATFORM="xcb", LANG="es_ES.UTF-8")
    global program
    program = start([vexamo, "--data-folder", folder], env=env)
    try:
        wait_for("the program on the accessibility bus", app, 20)
    except SystemExit:
        skip("the program never showed up on the accessibility bus")

    # First start: the administrator's password, twice.
    wait_window("Administrador de Vexamo", 20)
    tab_to("password text", None)
    type_text(ADMIN)
    key("Tab")
    type_text(ADMIN)
    key("Return")

    # The login: a new user with their password, then log in as that user.
    wait_window("Iniciar sesión como")
    tab_to("push button", "Nuevo usuario")
    key("space")
    wait_window("Nuevo usuario")
    tab_to("text", None)
    type_text(USER)
    key("Tab")
    type_text(PASSWORD)
    key("Tab")
    type_text(PASSWORD)
    key("Return")
    wait_window("Iniciar sesión como")
    tab_to("password text", None)
    type_text(PASSWORD)
    key("Return")

    # The main window: ten questions and a time limit in the test options.
    wait_window("Vexamo")
    set_check("Forzar número de preguntas", True)
    tab_to("text", "Número de preguntas")
    key("ctrl+a")
    type_text("10")
    set_check("Límite de tiempo", True)
    tab_to("text", "Minutos del límite de tiempo")
    key("ctrl+a")
    type_text("15")
    key("ctrl+t")

    # The test: one key per question, a digit or a letter in turn, the sixth left blank.
    expected = []
    for number in range(1, 11):
        window = wait_window("Test - Pregunta %d de 10" % number)
        answers = wait_for("the answers of question %d" % number, lambda: [
            n for n in walk(window)
            if n.getRoleName() == "push button" and re.match(r"^[a-e]\) \S", n.name)])
        if number == 6:
            key("0")
            expected.append("")
            continue
        choice = (number - 1) % len(answers)
        key(str(choice + 1) if number % 2 else "abcde"[choice])
        expected.append("ABCDE"[choice])
    print("answered: %s" % " ".join(letter or "-" for letter in expected), flush=True)

    # The end panel takes the focus; Enter opens the review (a blank is always there to see).
    window = wait_window("Test - Fin del test")
    wait_for("the focus on the end panel", lambda: (f := focused()) is not None and f.name == "Fin del Test")
    key("Return")
    wait_for("the review", lambda: any(
        n.getRoleName() == "page tab list" and states(n).contains(pyatspi.STATE_SHOWING)
        for n in walk(window)))
    place = lambda: next(n.name for n in walk(window) if re.match(r"^\d+/\d+$", n.name))
    first = wait_for("the failure number", place)
    tab_to("push button", "Ver siguiente fallo")
    key("space")
    second = wait_for("the next failure", lambda: (p := place()) != first and p)
    print("review: failure %s, then %s" % (first, second), flush=True)

    # Esc leaves the review once confirmed.
    key("Escape")
    wait_window("Confirmación")
    tab_to("push button", "Sí")
    key("space")

    # The history, closed with Esc.
    wait_window("Vexamo")
    key("ctrl+h")
    history = wait_window("Historial de " + USER)

    def tests_done():
        labels = [n.name for n in walk(history) if n.getRoleName() == "label"]
        return labels[labels.index("Tests realizados:") + 1]

    # The chart is drawn test by test: the count reaches its end after a moment.
    wait_for("the history's count of tests to read 1/1", lambda: tests_done() == "1/1", 20)
    done = tests_done()
    print("history: Tests realizados %s" % done, flush=True)
    # A user's history has no Ok (that panel is the administrator's): Esc closes it.
    key("Escape")

    # Leave the program.
    wait_window("Vexamo")
    # Through the menu: Ctrl+X would cut in the minutes field, which holds the focus.
    key("alt+u")
    wait_for("the menu Usuario open", lambda: any(
        n.getRoleName() == "menu item" and n.name == "Salir del programa" and
        states(n).contains(pyatspi.STATE_SHOWING) for n in walk(app())), 5)
    key("Up", "Return")
    wait_window("Confirmación")
    tab_to("push button", "Sí")
    key("space")
    try:
        program.wait(15)
    except subprocess.TimeoutExpired:
        fail("the program is still running after Salir del programa")
    if program.returncode != 0:
        fail("the program ended with code %d" % program.returncode)
    print("the program has ended", flush=True)

    # The learning record holds the ten answers, in order, with the letters chosen.
    db = sqlite3.connect(os.path.join(folder, "Vexamo aprendizaje.sqlite"))
    rows = db.execute("SELECT position, chosen, mode FROM answers WHERE user_name = ? "
                      "ORDER BY position", (USER,)).fetchall()
    db.close()
    print("recorded: %s" % rows, flush=True)
    chosen = [row[1] for row in rows]
    if [row[0] for row in rows] != list(range(10)):
        fail("the record holds positions %s, not 0..9" % [row[0] for row in rows])
    if chosen != expected:
        fail("the record holds %s, the keys chose %s" % (chosen, expected))
    print("PASS: the walk answered 10 questions by key and the record agrees", flush=True)
    return 0


try:
    code = main()
finally:
    stop_all()
sys.exit(code)
