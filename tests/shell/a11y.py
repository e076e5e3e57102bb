#!/usr/bin/python3
"""Finds the program's controls and texts through the accessibility bus, as a screen reader does.

The window tests use it to press a button of the page by its name: the page's buttons are not
windows of their own, so xdotool cannot find them, and clicking at coordinates would break with
every change of the layout.

  a11y.py press NAME [SECONDS]   presses the enabled button named NAME once it appears
  a11y.py shows TEXT [SECONDS]   waits until a control or text named TEXT appears
  a11y.py ready NAME [SECONDS]   waits until the button named NAME is enabled, without pressing
  a11y.py buttons NAME N [SECONDS]
                                 waits until exactly N buttons are named NAME (repeated chips)

Exits with 0 once done, with 1 when nothing matched in time (default 60 s; the machine may be
busy), with 77 when the accessibility bindings are missing.
"""
import sys
import time

try:
    import gi

    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi, GLib
except (ImportError, ValueError) as e:
    print(f"SKIP: {e} (python3-gi, gir1.2-atspi-2.0)", file=sys.stderr)
    sys.exit(77)

APP = "de.talmora.app"


def descendants(node, depth=0):
    yield node
    if depth > 80:
        return
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            yield from descendants(child, depth + 1)


def find(matches, seconds):
    """The first node of the program's tree that matches, looked for until the time is up."""
    end = time.monotonic() + seconds
    while True:
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            try:
                if app is None or app.get_name() != APP:
                    continue
                for node in descendants(app):
                    try:
                        if matches(node):
                            return node
                    except GLib.Error:
                        pass  # the page changed under the walk; the next round sees it anew
            except GLib.Error:
                pass
        if time.monotonic() > end:
            return None
        time.sleep(0.25)


def enabled_button(name):
    def matches(node):
        return (
            node.get_role() == Atspi.Role.PUSH_BUTTON
            and node.get_name() == name
            and node.get_state_set().contains(Atspi.StateType.ENABLED)
        )

    return matches


def named(text):
    return lambda node: text in (node.get_name() or "")


def count_buttons(name, want, seconds):
    """Waits until exactly `want` buttons are named `name`; returns the last count seen."""
    end = time.monotonic() + seconds
    seen = -1
    while True:
        seen = 0
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            try:
                if app is None or app.get_name() != APP:
                    continue
                for node in descendants(app):
                    try:
                        if node.get_role() == Atspi.Role.PUSH_BUTTON and node.get_name() == name:
                            seen += 1
                    except GLib.Error:
                        pass
            except GLib.Error:
                pass
        if seen == want or time.monotonic() > end:
            return seen
        time.sleep(0.25)


def main(argv):
    if len(argv) in (4, 5) and argv[1] == "buttons":
        want = int(argv[3])
        seen = count_buttons(argv[2], want, float(argv[4]) if len(argv) == 5 else 60.0)
        if seen != want:
            print(f"a11y: {seen} buttons named {argv[2]!r}, not {want}", file=sys.stderr)
            return 1
        return 0
    if len(argv) not in (3, 4) or argv[1] not in ("press", "shows", "ready"):
        print(__doc__, file=sys.stderr)
        return 2
    what, name = argv[1], argv[2]
    seconds = float(argv[3]) if len(argv) == 4 else 60.0
    node = find(named(name) if what == "shows" else enabled_button(name), seconds)
    if node is None:
        print(f"a11y: nothing named {name!r} within {seconds:g} s", file=sys.stderr)
        return 1
    if what == "press":
        node.do_action(0)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
