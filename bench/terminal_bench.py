#!/usr/bin/env python3
"""Terminal front end benchmark: runs QZ.EXE on a copy of the demo machine in a
pseudo-terminal of 80 x 25, plays a scripted session (menu moves, then quit) and prints

  * the bytes written to the terminal, against what repainting the whole screen for every
    frame would have taken (the host counts both when QZ_HOST_STATS names a file);
  * the time from a key arriving to the frame that shows its effect: median and worst,
    measured from writing the key into the pty to the first output that follows it.

Usage: bench/terminal_bench.py [BUILD_DIR] [--rounds N]
"""

import os
import pty
import select
import shutil
import signal
import statistics
import struct
import sys
import tempfile
import time
import fcntl
import termios


def read_until(fd, needle, buf, timeout):
    deadline = time.monotonic() + timeout
    while needle not in buf[0]:
        left = deadline - time.monotonic()
        if left <= 0:
            return False
        r, _, _ = select.select([fd], [], [], left)
        if r:
            try:
                data = os.read(fd, 65536)
            except OSError:
                return False
            if not data:
                return False
            buf[0] += data
    return True


def drain_quiet(fd, buf, quiet=0.15, limit=5.0):
    """Reads until nothing arrived for `quiet` seconds."""
    end = time.monotonic() + limit
    while time.monotonic() < end:
        r, _, _ = select.select([fd], [], [], quiet)
        if not r:
            return
        try:
            data = os.read(fd, 65536)
        except OSError:
            return
        if not data:
            return
        buf[0] += data


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    rounds = 5
    if "--rounds" in sys.argv:
        rounds = int(sys.argv[sys.argv.index("--rounds") + 1])
    build = os.path.abspath(args[0] if args else "build")
    demo = os.path.join(build, "demo")
    exe = os.path.join(demo, "C", "QZ", "QZ.EXE")
    if not os.path.isfile(os.path.join(demo, "machine.toml")) or not os.access(exe, os.X_OK):
        sys.exit(f"no demo machine in {demo}: build the 'demo' target first")

    work = tempfile.mkdtemp(prefix="qz-bench.")
    try:
        machine = os.path.join(work, "demo")
        shutil.copytree(demo, machine, symlinks=True)
        stats = os.path.join(work, "stats")
        env = dict(os.environ, TERM="xterm-256color", QZ_HOST_STATS=stats)
        env.pop("COLORTERM", None)

        pid, fd = pty.fork()
        if pid == 0:
            os.chdir(os.path.join(machine, "C"))
            os.execve(os.path.join(machine, "C", "QZ", "QZ.EXE"), ["QZ.EXE", "/0"], env)
        fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        os.kill(pid, signal.SIGWINCH)

        out = [b""]
        if not read_until(fd, b"QZB integrity monitoring", out, 30):
            os.kill(pid, signal.SIGKILL)
            sys.exit("the main screen did not appear")
        drain_quiet(fd, out, quiet=0.5)

        # Each key changes the selected item: the menu bar and the prompt line.
        moves = [b"\x1b[C", b"\x1b[C", b"\x1b[C", b"\x1b[D", b"\x1b[D", b"\x1b[D",
                 b"\x1b[F", b"\x1b[H"]
        latencies = []
        for _ in range(rounds):
            for key in moves:
                before = len(out[0])
                t0 = time.monotonic()
                os.write(fd, key)
                r, _, _ = select.select([fd], [], [], 5)
                if not r:
                    continue
                out[0] += os.read(fd, 65536)
                latencies.append((time.monotonic() - t0) * 1000)
                drain_quiet(fd, out)
                assert len(out[0]) > before

        os.write(fd, b"\x1b")  # Esc: confirm to quit
        read_until(fd, b"Confirm to Quit", out, 10)
        drain_quiet(fd, out)
        os.write(fd, b"y")
        end = time.monotonic() + 20
        while time.monotonic() < end:
            r, _, _ = select.select([fd], [], [], 0.5)
            if r:
                try:
                    data = os.read(fd, 65536)
                except OSError:
                    break
                if not data:
                    break
                out[0] += data
            elif os.waitpid(pid, os.WNOHANG)[0] == pid:
                break
        try:
            os.waitpid(pid, 0)
        except ChildProcessError:
            pass

        counts = {}
        if os.path.exists(stats):
            for line in open(stats):
                k, v = line.split()
                counts[k] = int(v)
        frames = counts.get("frames", 0)
        written = counts.get("bytes", 0)
        repaint = counts.get("repaint_bytes", 0)
        print(f"terminal output read from the pty : {len(out[0])} bytes")
        print(f"frames written                    : {frames}")
        print(f"bytes written for frames          : {written}")
        print(f"full repaint every frame would be : {repaint} bytes")
        if written:
            print(f"diff output is {repaint / written:.1f} times smaller "
                  f"({written / max(frames, 1):.0f} bytes a frame against "
                  f"{repaint / max(frames, 1):.0f})")
        if latencies:
            print(f"key to frame, {len(latencies)} keys      : median "
                  f"{statistics.median(latencies):.2f} ms, worst {max(latencies):.2f} ms")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
