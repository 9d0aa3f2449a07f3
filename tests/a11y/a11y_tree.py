#!/usr/bin/python3
"""What a screen reader sees of the Canonix window, read through AT-SPI.

Starts the program in the given folder, finds its window in the
accessibility tree, prints the role, name and description of every object
down to the controls, and checks that
  - the window is a frame captioned Canonix (screen readers find the window
    title and its status bar through the frame),
  - each control has its role and name, and the described ones their
    descriptions,
  - nothing that takes the focus is nameless (for the editable category box
    that is the text part inside it, which is what receives the focus),
  - a search through the accessible interfaces changes the record count, and
    the count's object sends a name-change event.

Needs a display and a session bus with the accessibility bus behind it; run
it through run.sh, which provides both:  run.sh a11y_tree.py <program folder>
"""

import sys

from atspi_support import (R, Atspi, collect, find_window, matches, pump, start_program,
                           stop_program, wait_for, wait_for_controls)

# (roles, name, description): a control matches when its role is one of the
# roles and its name and description are as given; None matches anything.
CONTROLS = [
    ((R.TEXT,), "Category", None),  # the text part of the category box
    ((R.LABEL, R.STATUS_BAR), None, "Record count"),
    ((R.TABLE,), "Catalogue", None),
    ((R.TEXT,), "Entry", "The selected book"),
    ((R.TEXT,), "Search terms", None),
    ((R.RADIO_BUTTON,), "vague search", None),
    ((R.RADIO_BUTTON,), "search by title", None),
    ((R.PUSH_BUTTON,), "Copy", None),
    ((R.PUSH_BUTTON,), "Exit", None),
    ((R.PUSH_BUTTON,), "Help", None),
    ((R.PUSH_BUTTON,), "Search", None),
    ((R.PUSH_BUTTON,), "Previous", None),
    ((R.PUSH_BUTTON,), "Next", None),
    ((R.PUSH_BUTTON,), "First", None),
    ((R.PUSH_BUTTON,), "Last", None),
]
SEARCH_TERM = "Classic"

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL: " + message)


def main():
    Atspi.init()
    heard = []
    listener = Atspi.EventListener.new(lambda event: heard.append(event.source))
    listener.register("object:property-change:accessible-name")

    program = start_program(sys.argv[1])
    try:
        window = wait_for("the Canonix window", 30, find_window)
        wait_for_controls(window)

        print("The Canonix window, as AT-SPI shows it (role 'name' (description)):")
        nodes = collect(window)
        for node, depth in nodes:
            description = node.get_description()
            print("%s%s %r%s" % ("  " * depth, node.get_role_name(), node.get_name(),
                                 "  (%s)" % description if description else ""))

        check(window.get_role() == R.FRAME,
              "the window is a %s, not a frame" % window.get_role_name())
        found = {}
        for roles, name, description in CONTROLS:
            hits = [n for n, _ in nodes if matches(n, roles, name, description)]
            what = "/".join(Atspi.role_get_name(r) for r in roles)
            check(len(hits) == 1, "%d %s named %r described %r (want 1)"
                  % (len(hits), what, name, description))
            if hits:
                found[(name, description)] = hits[0]
        for node, _ in nodes:
            if node.get_state_set().contains(Atspi.StateType.FOCUSABLE):
                check(node.get_name() != "",
                      "a focusable %s under %s %r has no name"
                      % (node.get_role_name(), node.get_parent().get_role_name(),
                         node.get_parent().get_name()))

        count = found.get((None, "Record count"))
        search_box = found.get(("Search terms", None))
        search = found.get(("Search", None))
        if count is not None and search_box is not None and search is not None:
            before = count.get_name()
            check(before.startswith("There are "), "the count says %r" % before)
            heard.clear()
            search_box.set_text_contents(SEARCH_TERM)
            search.do_action(0)
            wait_for("a new count", 15, lambda: count.get_name() != before)
            after = count.get_name()
            print("The count went from %r to %r" % (before, after))
            check(after.endswith(" matching records!"), "the count says %r" % after)
            pump(0.5)
            # Qt passes the object itself, not the new name, with the event:
            # a screen reader reads the name from the object.
            told = [source for source in heard if source == count]
            print("Name-change events of the count: %d" % len(told))
            check(len(told) > 0, "no name-change event for the new count")
    finally:
        stop_program(program)
    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    print("All accessibility checks passed.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
