#!/bin/sh
# End-to-end test of QZ.EXE in a real terminal (tmux) on a copy of the demo machine:
# the main screen appears, keys and a mouse click act, the mouse cursor follows the pointer
# with no button down, a child program runs in the child console and its output shows, the
# farewell screen stays on the normal screen after the end and the terminal is sane
# afterwards.
#
# Usage: e2e_tmux.sh BUILD_DIR
# Exit status: 0 passed, 1 failed, 77 skipped (no tmux, or the demo machine is not built).

set -u
BUILD=${1:?usage: e2e_tmux.sh BUILD_DIR}
DEMO="$BUILD/demo"

skip() { echo "SKIPPED: $*"; exit 77; }
command -v tmux >/dev/null 2>&1 || skip "tmux is not installed"
[ -f "$DEMO/machine.toml" ] || skip "no demo machine at $DEMO (build the 'demo' target)"
[ -x "$DEMO/C/QZ/QZ.EXE" ] || skip "no $DEMO/C/QZ/QZ.EXE (build the 'demo' target)"

WORK=$(mktemp -d "${TMPDIR:-/tmp}/qz-e2e.XXXXXX")
SOCKET="qz-e2e-$$"
T="tmux -L $SOCKET"
cleanup() {
  $T kill-server >/dev/null 2>&1
  rm -rf "$WORK"
}
trap cleanup EXIT INT TERM

fail() {
  echo "FAILED: $*"
  echo "--- screen ---"
  $T capture-pane -p -t qz 2>/dev/null
  exit 1
}

# A copy, so the test never changes the user's demo machine.
cp -R "$DEMO" "$WORK/demo"
M="$WORK/demo"
# The file comparer is replaced by a small program whose output the test knows.
cat > "$M/C/QZ/QZX.EXE" <<'CHILD'
#!/bin/sh
printf '\033[1;33;44mE2E CHILD %s\033[0m\n' "$QZ_DOS_PROGRAM"
printf 'size %s\n' "$(/bin/stty size)"
CHILD
chmod 755 "$M/C/QZ/QZX.EXE"

# The pane runs a plain shell script: QZ.EXE, then its exit code and the terminal state.
cat > "$WORK/run.sh" <<RUN
#!/bin/sh
cd "$M/C"
stty -a > "$WORK/stty.before"
"$M/C/QZ/QZ.EXE" /0
echo "EXIT=\$?"
stty -a > "$WORK/stty.after"
exec sleep 600
RUN
chmod 755 "$WORK/run.sh"

$T -f /dev/null new-session -d -s qz -x 80 -y 25 "$WORK/run.sh" || fail "tmux did not start"

screen() { $T capture-pane -p -t qz; }
# Waits until the screen shows a text (fixed string), at most $2 seconds (default 15).
wait_for() {
  i=0
  limit=$(( ${2:-15} * 10 ))
  while [ $i -lt $limit ]; do
    screen | grep -qF -- "$1" && return 0
    sleep 0.1
    i=$((i + 1))
  done
  return 1
}
keys() { $T send-keys -t qz "$@"; }
# Raw bytes as a terminal would send them (mouse reports).
raw() { $T send-keys -t qz -l "$1"; }

wait_for "Tarvolanth - Anti Viral Expert System" 20 || fail "the main screen did not appear"
wait_for "QZB integrity monitoring and restoration." || fail "no prompt line for item 1"
echo "ok: main screen"

keys Right
wait_for "Twin-scrutinizer, compare to virus sample or to suspected file." \
  || fail "Right did not select the file comparer"
echo "ok: a key acts"

ESC=$(printf '\033')
raw "$ESC[<0;70;2M"
raw "$ESC[<0;70;2m"
wait_for "QZSCAN common virus scanner and remover." || fail "a click on the scanner did not select it"
echo "ok: a mouse click acts"

[ "$($T display -p -t qz '#{mouse_all_flag}')" = 1 ] || fail "pointer motion (1003) not requested"
raw "$ESC[<35;10;20M"
i=0
until screen | sed -n 20p | LC_ALL=C.UTF-8 grep -qE '^.{9}✓'; do
  [ $i -lt 50 ] || fail "the mouse cursor did not follow the pointer to column 10, row 20"
  sleep 0.1
  i=$((i + 1))
done
echo "ok: the mouse cursor follows the pointer"

keys M-h
wait_for "E2E CHILD C:\\QZ\\QZX.EXE" || fail "the child's output did not show"
wait_for "size 25 80" || fail "the child's terminal is not 25 x 80"
wait_for "Waiting for a key" || fail "no 'Press any key to resume' after the child"
echo "ok: a child ran in the child console"
keys Space
wait_for "Twin-scrutinizer, compare to virus sample or to suspected file." \
  || fail "the main screen did not come back after the child"

keys Escape
wait_for "Confirm to Quit. (Y/N)?" || fail "Esc did not ask to quit"
keys y
wait_for "EXIT=0" 20 || fail "the program did not end with exit code 0"
out=$(screen)
echo "$out" | grep -qF "Thank you for Using Tarvolanth" || fail "the farewell banner did not stay"
row=$(echo "$out" | grep -nF "EXIT=0" | cut -d: -f1)
[ "$row" = 14 ] || fail "the prompt came at row $row, not 14"
$T capture-pane -p -e -t qz | grep -F "Thank you" | grep -q "$ESC\[" \
  || fail "the farewell banner lost its colours"
echo "ok: farewell screen on the normal screen"

wait_for "EXIT=0" 1
i=0
while [ ! -s "$WORK/stty.after" ] && [ $i -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
cmp -s "$WORK/stty.before" "$WORK/stty.after" || fail "terminal modes changed: $(diff "$WORK/stty.before" "$WORK/stty.after")"
state=$($T display -p -t qz '#{alternate_on} #{mouse_any_flag} #{cursor_flag} #{keypad_cursor_flag}')
[ "$state" = "0 0 1 0" ] || fail "terminal state after the end (alternate mouse cursor keypad): $state"
echo "ok: terminal sane afterwards"
echo "PASSED"
