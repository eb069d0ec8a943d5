#!/usr/bin/env python3
# What the GNOME session test does inside the session, as a user's tools would:
#   entry              a native GTK 3 window with one entry, driven on stdin:
#                        activate  take the keyboard focus (answers "ok")
#                        focused   "yes" when the entry has the keyboard focus, else "no"
#                        text      the entry's text, on one line
#                      "ready" comes once the window is shown.
#   press APP NAME     presses the button called NAME in the application APP
#                      through the accessibility bus (its "press" action), as a
#                      screen reader would; exit 0 once pressed, 1 when not found.
#   where APP NAME     prints the screen point at the middle of what is called NAME.
#   buttons APP        lists the buttons of APP, "showing" or "hidden", and their names.
#   apps               lists the applications on the accessibility bus.
#   focused APP        prints the role and name of what has the keyboard focus in APP.
import sys
import warnings

import gi


def entry():
    gi.require_version("Gtk", "3.0")
    from gi.repository import GLib  # noqa: E402

    GLib.set_prgname("gtk-entry-fixture")
    from gi.repository import Gtk  # noqa: E402

    window = Gtk.Window(title="GTK entry")
    window.set_default_size(480, 80)
    field = Gtk.Entry()
    field.get_accessible().set_name("Words")
    window.add(field)
    window.show_all()

    def on_input(channel, condition):
        line = sys.stdin.readline()
        if not line:
            Gtk.main_quit()
            return False
        command = line.strip()
        if command == "activate":
            window.present_with_time(0)
            field.grab_focus_without_selecting()
            print("ok", flush=True)
        elif command == "focused":
            # GNOME shows the window as focused before GTK hears of it.
            print("yes" if field.is_focus() and window.has_toplevel_focus() else
                  "no (focus %s, toplevel %s, active %s)" % (field.is_focus(), window.has_toplevel_focus(),
                                                             window.is_active()), flush=True)
        elif command == "text":
            print(field.get_text().replace("\n", " "), flush=True)
        else:
            print("bad", flush=True)
        return True

    GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.IO_IN | GLib.IO_HUP, on_input)
    print("ready", flush=True)
    Gtk.main()


def atspi():
    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi  # noqa: E402
    return Atspi


def app_named(Atspi, app_name):
    """The applications on the accessibility bus called app_name (any case)."""
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and (app.get_name() or "").lower() == app_name.lower():
            yield app


def first_in(app_name, wanted):
    """The first object of the application app_name, depth first, that wanted() takes."""
    def find(node, depth=0):
        if node is None or depth > 60:
            return None
        try:
            if wanted(node):
                return node
            for i in range(node.get_child_count()):
                found = find(node.get_child_at_index(i), depth + 1)
                if found:
                    return found
        except Exception:  # an object that went away while walking
            return None
        return None

    for app in app_named(atspi(), app_name):
        found = find(app)
        if found:
            return found
    return None


def press(app_name, name):
    Atspi = atspi()
    button = first_in(app_name, lambda node: node.get_name() == name
                      and node.get_role() == Atspi.Role.PUSH_BUTTON
                      and node.get_state_set().contains(Atspi.StateType.SHOWING))
    if not button:
        return 1
    action = button.get_action_iface()
    # Qt lists "SetFocus" beside the press: the press is named.
    names = [action.get_action_name(i) for i in range(action.get_n_actions())] if action else []
    for index, action_name in enumerate(names):
        if action_name.lower() in ("press", "click", "activate"):
            done = action.do_action(index)
            print("pressed through %s of %s: %s" % (action_name, ", ".join(names), done), flush=True)
            return 0
    print("no press among the actions " + ", ".join(names), file=sys.stderr, flush=True)
    return 1


def where(app_name, name):
    Atspi = atspi()
    found = first_in(app_name, lambda node: node.get_name() == name
                     and node.get_state_set().contains(Atspi.StateType.SHOWING))
    if not found:
        return 1
    box = found.get_component_iface().get_extents(Atspi.CoordType.SCREEN)
    print("%d %d" % (box.x + box.width // 2, box.y + box.height // 2), flush=True)
    return 0


def buttons(app_name):
    Atspi = atspi()

    def walk(node, depth=0):
        if node is None or depth > 60:
            return
        try:
            if node.get_role() == Atspi.Role.PUSH_BUTTON:
                showing = node.get_state_set().contains(Atspi.StateType.SHOWING)
                print(("showing " if showing else "hidden  ") + (node.get_name() or ""), flush=True)
            for i in range(node.get_child_count()):
                walk(node.get_child_at_index(i), depth + 1)
        except Exception:
            return

    for app in app_named(Atspi, app_name):
        walk(app)
    return 0


def apps():
    desktop = atspi().get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None:
            print(app.get_name() or "", flush=True)
    return 0


def focused(app_name):
    Atspi = atspi()
    found = first_in(app_name, lambda node: node.get_state_set().contains(Atspi.StateType.FOCUSED))
    if not found:
        return 1
    print("%s: %s" % (found.get_role_name(), found.get_name() or ""), flush=True)
    return 0


if __name__ == "__main__":
    warnings.filterwarnings("ignore", category=DeprecationWarning)
    if sys.argv[1:2] == ["entry"]:
        entry()
    elif sys.argv[1:2] == ["where"] and len(sys.argv) == 4:
        sys.exit(where(sys.argv[2], sys.argv[3]))
    elif sys.argv[1:2] == ["focused"] and len(sys.argv) == 3:
        sys.exit(focused(sys.argv[2]))
    elif sys.argv[1:2] == ["apps"]:
        sys.exit(apps())
    elif sys.argv[1:2] == ["buttons"] and len(sys.argv) == 3:
        sys.exit(buttons(sys.argv[2]))
    elif sys.argv[1:2] == ["press"] and len(sys.argv) == 4:
        sys.exit(press(sys.argv[2], sys.argv[3]))
    else:
        sys.exit(2)
