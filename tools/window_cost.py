#!/usr/bin/env python3
# Usage: tools/window_cost.py [--program build/release/nagekiri] [--bare build/release/bare_window]
#                             [--display :71] [--size 1280x720] [--seconds 5] [--renderer auto]
#                             [--only idle|throw|shop]
#
# What the game costs in a real X11 window on this machine: runs it in its own Xvfb with a
# scripted start (level 1 left alone at tap-to-start; level 1 throwing a katana every 1.6 s;
# the armory shop), and prints the cores it uses while measured and its peak memory, beside
# the bare SDL program (tools/bare_window.cpp: a window, SDL's default renderer, one frame).
# Cores are CPU seconds (user and system, all threads) per second of wall time; peak memory
# is the process's highest resident size (VmHWM). Needs Xvfb (apt-get install xvfb).

import argparse
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LEVEL_ONE = {"begin": 1, "level": 1, "wepid": 1}
# Up and to the left, over the bystander, into the cherry tree: about 1.5 s on screen.
THROW = {"drag": {"from": [-4.3, -1.9], "to": [-5.8, 1.9], "frames": 6}}

# name: (what, script, seconds from the window opening to the start of the measurement)
SCENARIOS = {
    "idle": ("level 1 idling at tap-to-start", {"scene": 1, "settings": LEVEL_ONE, "steps": [{"frames": 1}]}, 4.0),
    "throw": ("level 1 with a throw in flight",
              {"scene": 1, "settings": LEVEL_ONE, "seed": 1,
               "steps": [{"frames": 90}, {"tap": "Filter"}, {"seconds": 0.3}]
               + [THROW, {"frames": 90}] * 6}, 3.5),
    "shop": ("the armory shop", {"scene": "Armor Shop", "settings": {"begin": 1, "level": 6, "points": 900},
                                 "steps": [{"frames": 1}]}, 4.0),
}


def fail(message, code=2):
    print("window_cost: " + message, file=sys.stderr)
    sys.exit(code)


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    # utime and stime, fields 14 and 15 of the whole line.
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def peak_mib(pid):
    with open(f"/proc/{pid}/status") as f:
        m = re.search(r"VmHWM:\s+(\d+) kB", f.read())
    return int(m.group(1)) / 1024 if m else float("nan")


def start_xvfb(display, size):
    if not shutil.which("Xvfb"):
        fail("no Xvfb: apt-get install xvfb")
    socket = f"/tmp/.X11-unix/X{display.lstrip(':')}"
    if os.path.exists(socket):
        fail(f"display {display} is taken: name a free one with --display")
    w, h = size
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", f"{w + 64}x{h + 64}x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(100):
        if os.path.exists(socket):
            return xvfb
        time.sleep(0.05)
    xvfb.kill()
    fail(f"Xvfb did not start on {display}", 1)


def measure(command, env, settle, seconds, wait_for=None):
    """Runs `command`, waits for a line containing `wait_for` on its standard error (the
    window is open) and then `settle` seconds, measures for `seconds`, and stops it."""
    proc = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    log = []
    try:
        if wait_for:
            for line in proc.stderr:
                log.append(line.rstrip())
                if wait_for in line:
                    break
            else:
                fail(f"{command[0]} ended before its window opened:\n" + "\n".join(log), 1)
        time.sleep(settle)
        c0, t0 = cpu_seconds(proc.pid), time.monotonic()
        time.sleep(seconds)
        c1, t1 = cpu_seconds(proc.pid), time.monotonic()
        peak = peak_mib(proc.pid)
        if proc.poll() is not None:
            fail(f"{command[0]} ended while measured", 1)
    finally:
        if proc.poll() is None:
            proc.send_signal(signal.SIGTERM)
            try:
                proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
    return (c1 - c0) / (t1 - t0), peak, log


def main():
    p = argparse.ArgumentParser(description="Cores and peak memory of the game in an Xvfb window.")
    p.add_argument("--program", default=os.path.join(ROOT, "build", "release", "nagekiri"))
    p.add_argument("--bare", default=os.path.join(ROOT, "build", "release", "bare_window"),
                   help="the bare SDL yardstick (built with the game)")
    p.add_argument("--display", default=":71", help="an X display number of your own (default :71)")
    p.add_argument("--size", default="1280x720")
    p.add_argument("--seconds", type=float, default=5.0, help="how long each run is measured (default 5)")
    p.add_argument("--renderer", default="auto", choices=["auto", "software", "accelerated"])
    p.add_argument("--only", choices=sorted(SCENARIOS), action="append", help="measure only this (repeatable)")
    a = p.parse_args()
    m = re.fullmatch(r"(\d+)x(\d+)", a.size)
    if not m:
        fail(f"--size: expected WxH such as 1280x720, got {a.size!r}")
    size = int(m.group(1)), int(m.group(2))
    if not (1.0 <= a.seconds <= 60.0):
        fail("--seconds: expected 1 to 60")
    for program in (a.program, a.bare):
        if not os.access(program, os.X_OK):
            fail(f"no program at {program}: cmake --preset release && cmake --build --preset release")

    xvfb = start_xvfb(a.display, size)
    env = dict(os.environ, DISPLAY=a.display, SDL_AUDIODRIVER="dummy")
    rows = []
    try:
        with tempfile.TemporaryDirectory() as tmp:
            for name in a.only or list(SCENARIOS):
                what, script, settle = SCENARIOS[name]
                script_file = os.path.join(tmp, name + ".json")
                with open(script_file, "w") as f:
                    json.dump(script, f)
                data = os.path.join(tmp, "data-" + name)
                cores, peak, log = measure([a.program, "--size", a.size, "--mute", "--data-dir", data,
                                            "--renderer", a.renderer, "--script", script_file],
                                           env, settle, a.seconds, wait_for="drawing with")
                rows.append((what, cores, peak))
                chosen = log[-1] if log else ""
            bare_cores, bare_peak, _ = measure([a.bare, "--size", a.size, "--seconds", str(a.seconds + 3)], env,
                                               1.0, a.seconds)
    finally:
        xvfb.terminate()
        xvfb.wait()

    print(f"{a.size} window on Xvfb {a.display}; {chosen}")
    print(f"{'what':<36} {'cores':>6} {'peak MiB':>9} {'x bare':>7}")
    for what, cores, peak in rows:
        print(f"{what:<36} {cores:6.3f} {peak:9.1f} {peak / bare_peak:7.2f}")
    print(f"{'bare SDL program, one frame':<36} {bare_cores:6.3f} {bare_peak:9.1f} {1.0:7.2f}")


if __name__ == "__main__":
    main()
