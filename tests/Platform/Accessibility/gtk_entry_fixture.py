#!/usr/bin/env python3
# A GTK 3 window with one entry, driven line by line on stdin:
#   activate      take the keyboard focus
#   text <text>   set the entry's text
#   value <text>  "ok" when the entry's text is that ("\n" and "\U" escapes), else "bad"
# Each command is answered "ok"; "ready" comes once the window is shown.
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import GLib  # noqa: E402

# Before GTK starts, so the window's WM_CLASS carries it.
GLib.set_prgname("gtk-entry-fixture")
from gi.repository import Gtk  # noqa: E402

window = Gtk.Window(title="GTK entry")
entry = Gtk.Entry()
window.add(entry)
window.show_all()


def on_input(channel, condition):
    line = sys.stdin.readline()
    if not line:
        Gtk.main_quit()
        return False
    command, _, rest = line.rstrip("\n").partition(" ")
    if command == "activate":
        window.present_with_time(0)
        window.get_window().focus(0)
        entry.grab_focus_without_selecting()
        entry.set_position(-1)
    elif command == "text":
        entry.set_text(rest)
        entry.set_position(-1)
    elif command == "value":
        expected = rest.encode("ascii", "backslashreplace").decode("unicode_escape") if "\\" in rest else rest
        print("ok" if entry.get_text() == expected else "bad", flush=True)
        return True
    print("ok", flush=True)
    return True


GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.IO_IN | GLib.IO_HUP, on_input)
print("ready", flush=True)
Gtk.main()
