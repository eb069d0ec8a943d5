#!/bin/bash
# Replaces a per-user Velto install with a new copy once the running app has
# quit, then starts the copy now in place. Started by the app's updater, from
# the running copy's own prefix, with:
#   install-update.sh --new DIR --target DIR --pid PID --reset WORD --identity DEV:INODE
# WORD is none, keep-recordings or all. DEV:INODE is the identity of the
# folder the app checked (`stat -c %d:%i`): only that folder is installed,
# whatever stands at DIR's name by now. The log goes to standard output (the
# app points it at the attempt's log). The receipt goes to
# $VELTO_UPDATE_RECEIPT, the file the new copy reads at launch (the app sets
# it, and VELTO_DATA_DIR, the data folder a reset clears).
set -u

new="" target="" pid="" reset="" identity=""
while [ $# -gt 0 ]; do
    case "$1" in
        --new) new="$2"; shift 2 ;;
        --target) target="$2"; shift 2 ;;
        --pid) pid="$2"; shift 2 ;;
        --reset) reset="$2"; shift 2 ;;
        --identity) identity="$2"; shift 2 ;;
        *) echo "unknown argument: $1" >&2; exit 2 ;;
    esac
done

say() { printf '%s %s\n' "$(date -u +%Y-%m-%dT%H:%M:%SZ)" "$*"; }
identity_of() { stat -c '%d:%i' -- "$1" 2>/dev/null; }

# The running copy's reset script, read now: once the swap is done its path
# names the new copy's.
reset_text="$(cat -- "$(dirname -- "$0")/reset-linux.sh" 2>/dev/null)"

relaunch() {
    # The copy at the target, whichever it is now, in a session of its own.
    if [ -x "$target/bin/velto" ]; then
        setsid "$target/bin/velto" </dev/null >/dev/null 2>&1 &
        say "started $target/bin/velto"
    else
        say "nothing to start at $target/bin/velto"
    fi
}

if [ -z "$new" ] || [ -z "$target" ] || [ -z "$pid" ] || [ -z "$reset" ] || [ -z "$identity" ]; then
    say "missing arguments; nothing changed"
    exit 2
fi
case "$reset" in none|keep-recordings|all) ;; *) say "unknown reset word '$reset'; nothing changed"; exit 2 ;; esac
case "$pid" in ''|*[!0-9]*) say "pid '$pid' is not a number; nothing changed"; exit 2 ;; esac

# Wait for the app to quit, a bounded time: a quit refused must not leave
# this script waiting to swap the app whenever it next ends.
waited=0
limit=${VELTO_UPDATE_WAIT_TENTHS:-1200}
say "waiting for Velto (pid $pid) to quit"
while kill -0 "$pid" 2>/dev/null; do
    if [ "$waited" -ge "$limit" ]; then
        say "Velto (pid $pid) is still running after $((limit / 10)) s; nothing changed"
        exit 1
    fi
    sleep 0.1
    waited=$((waited + 1))
done
say "Velto (pid $pid) has quit"

if [ "$(identity_of "$new")" != "$identity" ]; then
    say "the copy at $new is not the one Velto checked; nothing changed"
    relaunch
    exit 1
fi
if [ ! -x "$new/bin/velto" ] || [ ! -f "$new/app.json" ]; then
    say "the new copy at $new is incomplete; nothing changed"
    relaunch
    exit 1
fi

old="$target.old.$$"
if ! mv -T "$target" "$old"; then
    say "could not move $target aside; nothing changed"
    relaunch
    exit 1
fi
if ! mv -T "$new" "$target"; then
    say "could not move the new copy into $target; putting the old one back"
    mv -T "$old" "$target" || say "could not put the old copy back from $old"
    relaunch
    exit 1
fi
# Something put at the new copy's name between the check and the move is
# moved out again: only the checked copy stays.
if [ "$(identity_of "$target")" != "$identity" ]; then
    say "what was moved into $target is not the copy Velto checked; putting the old one back"
    refused="$target.refused.$$"
    if mv -T "$target" "$refused" && mv -T "$old" "$target"; then
        rm -rf -- "$refused"
    else
        say "could not put the old copy back from $old"
    fi
    relaunch
    exit 1
fi
say "replaced $target"

data="${VELTO_DATA_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/Velto}"
if [ "$reset" != "none" ]; then
    if [ -n "$reset_text" ] && /bin/bash -c "$reset_text" reset-linux.sh "$reset" "$data"; then
        say "reset: $reset"
    else
        say "reset $reset failed"
    fi
fi

version=$(sed -n 's/.*"version"[[:space:]]*:[[:space:]]*"\([0-9.]*\)".*/\1/p' "$target/app.json" | head -n 1)
receipt="${VELTO_UPDATE_RECEIPT:-$data/updated-to}"
if [ -n "$version" ] && mkdir -p "$(dirname "$receipt")" && printf '%s\n' "$version" > "$receipt"; then
    say "receipt: $version"
else
    say "no receipt written"
fi

rm -rf -- "$old"
relaunch
exit 0
