#!/usr/bin/python3
"""Chinese input in the search box, through a real input method (IBus with
its pinyin engine), read back through AT-SPI.

Typing "shanghan" composes (nothing reaches the box yet), Space commits
伤寒 and Enter then searches for it; Enter while composing commits the letters
typed and does not search; Escape while composing leaves the box alone.

Run by hand, not by CTest: it needs the ibus and ibus-libpinyin packages, and
which candidate comes first depends on the engine's dictionary.
    run.sh ime.py <program folder>
"""

import os
import subprocess
import sys

from atspi_support import (Atspi, find, find_window, pump, R, start_program, stop_program,
                           wait_for, wait_for_controls)
from keyboard import Window, check, failures, press, windows_named, xdotool


def main():
    Atspi.init()
    listener = Atspi.EventListener.new(lambda event: None)
    listener.register("object:state-changed:focused")
    os.environ["QT_IM_MODULE"] = "ibus"
    daemon = subprocess.Popen(["ibus-daemon", "--replace", "--panel=disable", "--xim"],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    program = None
    try:
        wait_for("IBus", 20, lambda: subprocess.run(["ibus", "list-engine"],
                                                    capture_output=True).returncode == 0)
        program = start_program(sys.argv[1])
        accessible = wait_for("the Canonix window", 30, find_window)
        wait_for_controls(accessible)
        xdotool("windowfocus", "--sync", wait_for("the X window", 10,
                                                   lambda: windows_named("^Canonix$"))[0])
        pump(0.5)
        subprocess.run(["ibus", "engine", "libpinyin"], capture_output=True)
        engine = wait_for("the pinyin engine", 10, lambda: subprocess.run(
            ["ibus", "engine"], capture_output=True, text=True).stdout.strip() == "libpinyin")
        check(engine, "IBus runs its pinyin engine")
        w = Window(accessible, open(os.devnull, "w"))
        check(w.focused() == "Search terms", "the search box has the focus")

        count = find(accessible, (R.LABEL, R.STATUS_BAR), None, "Record count")
        xdotool("type", "--delay", "60", "shanghan")
        pump(0.5)
        check(w.search_text() == "", "while composing, nothing is in the box yet")
        press("space")
        check(w.search_text() == "伤寒", "Space commits 伤寒 (%r)" % w.search_text())
        press("Return")
        found = wait_for("the search", 10, lambda: count.get_name().endswith("matching records!")
                         and count.get_name())
        check(found != "There are 0 matching records!",
              "Enter searches for the Chinese term: %r" % found)

        # Enter while composing commits the letters typed, and only that.
        press("ctrl+f")
        xdotool("type", "--delay", "60", "zhongyi")
        pump(0.5)
        press("Return")
        pump(0.5)
        check(w.search_text() == "zhongyi" and count.get_name() == found,
              "Enter while composing commits the letters and does not search (%r, %r)"
              % (w.search_text(), count.get_name()))

        xdotool("type", "--delay", "60", "guji")
        pump(0.5)
        press("Escape")
        check(w.search_text() == "zhongyi", "Escape while composing leaves the box alone (%r)"
              % w.search_text())
    finally:
        if program is not None:
            stop_program(program)
        daemon.terminate()
        daemon.wait()
    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    print("All input method checks passed.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
