#!/bin/sh
# QZ.EXE --window without a display: a clear message and exit status 69.
# Usage: no_display.sh QZ.EXE MACHINE.TOML
err=$(env -u DISPLAY -u WAYLAND_DISPLAY "$1" --window --machine "$2" 2>&1 </dev/null)
rc=$?
[ "$rc" -eq 69 ] || { echo "exit status $rc, expected 69"; exit 1; }
echo "$err" | grep -q "needs a graphical display" || { echo "message missing: $err"; exit 1; }
echo "ok: $err"
