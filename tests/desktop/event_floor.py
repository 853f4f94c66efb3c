#!/usr/bin/python3
"""The browser's own event delay: prints, for every text or children change
the browser reports on the accessibility bus, the moment it arrived and the
text of the element it names (one read, no delay, nothing else), as
"<seconds since the epoch>\\t<text>" lines. What quorvel adds to a caption is
judged above this floor. Needs Debian's Python (python3-gi).

    /usr/bin/python3 tests/desktop/event_floor.py
"""

import signal
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

MAX_TEXT = 2000


def text_of(accessible):
    try:
        return (Atspi.Text.get_text(accessible, 0, -1) or "")[:MAX_TEXT]
    except GLib.Error:
        return ""


def on_event(event):
    arrived = time.time()
    source = event.source
    if event.type.startswith("object:children-changed:add") and isinstance(event.any_data, Atspi.Accessible):
        source = event.any_data
    if source is None:
        return
    text = text_of(source).replace("\t", " ").replace("\n", " ")
    if text:
        sys.stdout.write("%.6f\t%s\n" % (arrived, text))
        sys.stdout.flush()


def main():
    Atspi.init()
    listener = Atspi.EventListener.new(on_event)
    for kind in ("object:text-changed", "object:children-changed:add"):
        listener.register(kind)
    loop = GLib.MainLoop()
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, loop.quit)
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGINT, loop.quit)
    loop.run()
    return 0


if __name__ == "__main__":
    sys.exit(main())
