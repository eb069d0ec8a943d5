#!/bin/bash
# Clears Velto's local data after an update: reset-linux.sh WORD DATA_DIR.
# keep-recordings keeps DATA_DIR/Recordings; all removes everything.
set -u
word="${1:-}" data="${2:-}"
[ -n "$data" ] && [ -d "$data" ] || exit 0
case "$word" in
    all) find "$data" -mindepth 1 -maxdepth 1 -exec rm -rf -- {} + ;;
    keep-recordings) find "$data" -mindepth 1 -maxdepth 1 ! -name Recordings -exec rm -rf -- {} + ;;
    none) ;;
    *) echo "unknown reset word: $word" >&2; exit 2 ;;
esac
