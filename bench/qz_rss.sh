#!/bin/sh
# The peak resident memory (VmHWM) of the real QZ.EXE in a real terminal (tmux, 80x25):
# idle on the main screen, and after the drive selection has walked drive C: (goal <= 8 MiB
# whatever the tree), for two drives: a tree of 100,000 directories, and a folder of 20,000
# files with long names. The machine has drive C: = the drive and drive D: = the shell's
# folder, so the walk sees the drive alone. Keys: Enter on Integrity Test opens the drive
# bar, C accepts drive C: and starts the walk; the browser's prompt shows when the list is
# ready. No key is sent during the walk, as a pending key stops it.
# Usage: bench/qz_rss.sh  (BUILD_DIR default build-rel; TIMEOUT seconds per wait, default 120)
set -eu
. "$(dirname "$0")/dos_walk_lib.sh"
command -v tmux >/dev/null 2>&1 || { echo "tmux is not installed" >&2; exit 1; }
bench_build qz_exe qz_bench_dos_walk
TIMEOUT=${TIMEOUT:-120}
work=$(mktemp -d /tmp/qz-rss-XXXXXX)
T="tmux -L qz-rss-$$"
trap '$T kill-server >/dev/null 2>&1 || true; rm -rf "$work"' EXIT

echo "making the drives in $work ..."
"$build/bench/qz_bench_dos_walk" tree "$work/tree" 100000 10 1
mkdir -p "$work/folder/LONG"
(cd "$work/folder/LONG" && seq -f "a long file name number %05g.txt" 1 20000 | xargs touch)
mkdir "$work/shell"
cp "$build/QZ.EXE" "$src"/demo/C/QZ/* "$work/shell/"

screen() { $T capture-pane -p -t qz; }
# Waits until the screen shows a text (fixed string), at most TIMEOUT seconds.
wait_for() {
  i=0
  while [ $i -lt $((TIMEOUT * 20)) ]; do
    screen | grep -qF -- "$1" && return 0
    sleep 0.05
    i=$((i + 1))
  done
  echo "no '$1' on the screen after $TIMEOUT s; the screen:" >&2
  screen >&2
  exit 1
}
keys() { $T send-keys -t qz "$@"; }
mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
# A field of /proc/PID/status in KiB.
status_kib() { awk -v f="$1:" '$1 == f { print $2 }' "/proc/$pid/status"; }

# measure DRIVE LABEL: QZ.EXE on a machine whose drive C: is $work/DRIVE.
measure() {
  cat >"$work/machine.toml" <<TOML
[dos]
version = "6.22"
share = true
[dos.environment]
COMSPEC = 'C:\\COMMAND.COM'
PATH = 'D:\\'
[bios]
video = "vga"
rows = 25
mouse = true
[drives]
C = { path = "$1" }
D = { path = "shell" }
TOML
  cat >"$work/run.sh" <<RUN
#!/bin/sh
cd "$work/$1"
"$work/shell/QZ.EXE" --machine "$work/machine.toml" /0
echo "EXIT=\$?"
exec sleep 600
RUN
  chmod 755 "$work/run.sh"

  $T -f /dev/null new-session -d -s qz -x 80 -y 25 "$work/run.sh"
  wait_for "QZB integrity monitoring and restoration."
  pid=$(pgrep -P "$($T display -p -t qz '#{pane_pid}')" -x QZ.EXE)
  idle=$(status_kib VmHWM)
  idle_split="$(mib "$(status_kib RssAnon)") MiB anonymous + $(mib "$(status_kib RssFile)") MiB mapped files"

  keys Enter
  wait_for "Select drive. Use arrows, key, Ctrl+key or mouse."
  t0=$(date +%s%N)
  keys c
  wait_for "Select directory to start from."
  t1=$(date +%s%N)
  walked=$(status_kib VmHWM)
  anon=$(status_kib RssAnon)
  file=$(status_kib RssFile)

  # Quit cleanly: the browser's Esc leads back to the main menu, whose Esc asks to quit.
  keys Escape
  while screen | grep -qF "Select directory to start from."; do sleep 0.05; done
  keys Escape
  wait_for "Confirm to Quit. (Y/N)?"
  keys y
  wait_for "EXIT="
  screen | grep -qF "EXIT=0" || { echo "QZ.EXE did not end with 0" >&2; exit 1; }
  $T kill-session -t qz

  echo "QZ.EXE on $2, idle on the main screen: peak RSS (VmHWM) $(mib "$idle") MiB"
  echo "  when idle: RSS $idle_split"
  echo "QZ.EXE after walking $2: peak RSS (VmHWM) $(mib "$walked") MiB (goal <= 8)," \
    "walk and list $(awk -v ns=$((t1 - t0)) 'BEGIN { printf "%.1f", ns / 1e9 }') s"
  echo "  after the walk: RSS $(mib "$anon") MiB anonymous + $(mib "$file") MiB mapped files"
}

measure tree "a tree of 100,000 directories"
measure folder "a folder of 20,000 files with long names"
