# A native GTK entry on the Wayland desktop: writes what it holds to the file
# named first on each change, and says "focused" once it has the keyboard.
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gtk  # noqa: E402

out = sys.argv[1]
window = Gtk.Window(title="Velto test entry")
window.set_default_size(640, 120)
entry = Gtk.Entry()
window.add(entry)


def changed(widget):
    with open(out + ".part", "w", encoding="utf-8") as f:
        f.write(widget.get_text())
    import os
    os.replace(out + ".part", out)


def focused(*_):
    print("focused", flush=True)
    return False


entry.connect("changed", changed)
window.connect("focus-in-event", focused)
window.connect("destroy", Gtk.main_quit)
window.show_all()
entry.grab_focus()
Gtk.main()
