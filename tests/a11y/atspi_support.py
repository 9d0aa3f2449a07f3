"""Shared by the AT-SPI scripts: starting Canonix so that accessibility is on
and no message box can wait for a click, running the event loop, and finding
objects in the accessibility tree."""

import os
import subprocess
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

R = Atspi.Role
# The rows and cells below these are items of a view, not controls.
VIEWS = {R.TABLE, R.TREE, R.TREE_TABLE}


def start_program(folder, stderr=None):
    """Starts <folder>/canonix with accessibility on. Messages that would be
    shown in a box are written to stderr instead, one "title: text" a line."""
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", CANONIX_MESSAGES="stderr")
    for variable in ("CANONIX_DB_PASSWORD", "CANONIX_CODEC_OFFSET", "QT_QPA_PLATFORM"):
        env.pop(variable, None)
    return subprocess.Popen([os.path.join(folder, "canonix")], env=env, stderr=stderr)


def stop_program(program):
    if program.poll() is None:
        program.terminate()
    try:
        program.wait(10)
    except subprocess.TimeoutExpired:
        program.kill()
        program.wait()


def pump(seconds):
    """Runs the main loop for a while, so that AT-SPI events arrive."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        while context.iteration(False):
            pass
        time.sleep(0.02)


def wait_for(what, seconds, probe):
    """probe()'s first true value within the time, or the script ends."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        found = probe()
        if found:
            return found
        pump(0.1)
    raise SystemExit("FAIL: timed out waiting for " + what)


def find_window(application="Canonix", title="Canonix"):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is None or app.get_name() != application:
            continue
        for j in range(app.get_child_count()):
            window = app.get_child_at_index(j)
            if window is not None and window.get_name() == title:
                return window
    return None


def collect(node, depth=0, out=None):
    """Every object from node down to the controls, with its depth."""
    out = [] if out is None else out
    out.append((node, depth))
    if node.get_role() not in VIEWS:
        for i in range(node.get_child_count()):
            child = node.get_child_at_index(i)
            if child is not None:
                collect(child, depth + 1, out)
    return out


def matches(node, roles, name, description=None):
    return (node.get_role() in roles
            and (name is None or node.get_name() == name)
            and (description is None or node.get_description() == description))


def find(window, roles, name, description=None):
    for node, _ in collect(window):
        if matches(node, roles, name, description):
            return node
    return None


def wait_for_controls(window):
    """The tree fills in as the window maps: waits for its last control."""
    wait_for("the controls", 30, lambda: find(window, (R.PUSH_BUTTON,), "Last"))
