#!/usr/bin/python3
"""A screen reader's part of the end-to-end test: over AT-SPI, finds the
window of varnfenn, in it the group named Orvane, in that the push button
whose name begins with "Install", and presses it by its "Press" action.
Prints what it did; exits 0 once pressed, 1 when it found nothing in time."""
import sys
import time

import pyatspi


def descendants(node):
    for child in node:
        if child is None:
            continue
        yield child
        yield from descendants(child)


def install_button():
    for app in pyatspi.Registry.getDesktop(0):
        if app is None or app.name != "varnfenn":
            continue
        for node in descendants(app):
            if node.getRoleName() in ("panel", "grouping") and node.name == "Orvane":
                for button in descendants(node):
                    states = button.getState()
                    if (button.getRoleName() == "push button" and button.name.startswith("Install")
                            and states.contains(pyatspi.STATE_SHOWING)):
                        return button
    return None


deadline = time.time() + float(sys.argv[1] if len(sys.argv) > 1 else 90)
while time.time() < deadline:
    try:
        button = install_button()
    except Exception as error:  # the tree may change while it is read
        print("reading:", error)
        button = None
    if button is not None:
        action = button.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        print("found", repr(button.name), "with actions", names)
        action.doAction(names.index("Press"))
        print("pressed")
        sys.exit(0)
    time.sleep(0.5)
print("no Install button of Orvane in time")
sys.exit(1)
