#!/usr/bin/env python3
# Usage: tools/contact_sheet.py [--levels 1-25] [--aspect 16:9|4:3|2.2:1 | --size WxH] [--out FILE]
#        tools/contact_sheet.py --levels 1-50 --all-aspects
#
# Renders every level as a player first sees it (the opening curtain lifted, the tap-to-start
# shade up) through the game's own screenshot option, and tiles the pictures into one sheet
# with the level number under each, five to a row: one row a block. Each level is one run of
# the program, and the runs go in parallel. Tiling needs ImageMagick's `montage`
# (apt-get install imagemagick).

import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LAST_LEVEL = 50
# Window height of the aspect presets; 360 is the smallest common 16:9 height over 320x240.
PRESET_HEIGHT = 360
ASPECTS = {"16:9": 16 / 9, "4:3": 4 / 3, "2.2:1": 2.2}
# The sheet a preset writes when no --out is given.
PRESET_OUT = {"16:9": "docs/levels.png", "4:3": "docs/levels-4x3.png", "2.2:1": "docs/levels-wide.png"}
# Frames of 1/60 s: the curtain has slid open by about 40, and the level waits for its first tap.
OPENING_FRAMES = 60


def fail(message, code=2):
    print("contact_sheet: " + message, file=sys.stderr)
    sys.exit(code)


def parse_levels(text):
    m = re.fullmatch(r"\s*(\d+)\s*(?:-\s*(\d+))?\s*", text)
    if not m:
        fail(f"--levels: expected N or A-B, got {text!r}")
    first = int(m.group(1))
    last = int(m.group(2)) if m.group(2) else first
    if not 1 <= first <= last <= LAST_LEVEL:
        fail(f"--levels: expected levels from 1 to {LAST_LEVEL}, first no later than last, got {text!r}")
    return list(range(first, last + 1))


def parse_size(text, option="--size"):
    m = re.fullmatch(r"(\d+)x(\d+)", text)
    if not m:
        fail(f"{option}: expected WxH such as 640x360, got {text!r}")
    w, h = int(m.group(1)), int(m.group(2))
    if w < 320 or h < 240 or w > 16384 or h > 16384:
        fail(f"{option}: the game's window is 320x240 to 16384x16384, got {text!r}")
    return w, h


def parse_args():
    p = argparse.ArgumentParser(description="Tile the opening picture of every level into one sheet.")
    p.add_argument("--levels", default="1-25", help="a level or a range, e.g. 7 or 1-50 (default 1-25)")
    shape = p.add_mutually_exclusive_group()
    shape.add_argument("--size", help="window size WxH (default 640x360)")
    shape.add_argument("--aspect", choices=sorted(ASPECTS), help=f"window of that shape, {PRESET_HEIGHT} high")
    shape.add_argument("--all-aspects", action="store_true",
                       help="one sheet for each of 16:9, 4:3 and 2.2:1, at their default files")
    p.add_argument("--out", help="the sheet to write (default docs/levels.png; docs/levels-4x3.png and "
                                 "docs/levels-wide.png for the other aspects)")
    p.add_argument("--tile-width", type=int, default=320, help="width of a tile on the sheet in pixels (default 320)")
    p.add_argument("--columns", type=int, default=5, help="tiles to a row (default 5, a block)")
    p.add_argument("--frames", type=int, default=OPENING_FRAMES,
                   help=f"frames run before each picture (default {OPENING_FRAMES})")
    p.add_argument("--wepid", type=int, default=1, help="saved weapon id, which picks the waiting weapon (default 1)")
    p.add_argument("--seed", type=int, default=1, help="the game's random seed, for repeatable sheets (default 1)")
    p.add_argument("--program", help="the nagekiri program (default build/release/nagekiri)")
    p.add_argument("--content", help="content folder (default: the game's own)")
    p.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    a = p.parse_args()
    if a.all_aspects and a.out:
        fail("--out: the sheets of --all-aspects go to their default files")
    if a.tile_width < 16 or a.columns < 1 or a.frames < 1 or a.jobs < 1:
        fail("--tile-width, --columns, --frames and --jobs: expected positive numbers (a tile at least 16 wide)")
    return a


def preset_size(aspect):
    return round(PRESET_HEIGHT * ASPECTS[aspect]), PRESET_HEIGHT


def find_program(given):
    program = given or os.path.join(ROOT, "build", "release", "nagekiri")
    if not (os.path.isfile(program) and os.access(program, os.X_OK)):
        fail(f"no game program at {program}: build it (cmake --preset release && cmake --build --preset release) "
             "or name one with --program")
    return program


def check_levels(levels, content):
    """Every level asked for must be in the scene list, or the game would refuse to start it."""
    scenes_file = os.path.join(content or os.path.join(ROOT, "content"), "scenes.json")
    try:
        with open(scenes_file, encoding="utf-8") as f:
            count = len(json.load(f)["scenes"])
    except (OSError, ValueError, KeyError, TypeError) as e:
        fail(f"{scenes_file}: cannot read the scene list ({e})")
    if levels[-1] >= count:
        fail(f"--levels: {scenes_file} lists scenes 0 to {count - 1}, so level {levels[-1]} is not there")


def span(levels):
    return f"Level {levels[0]}" if len(levels) == 1 else f"Levels {levels[0]}-{levels[-1]}"


def render(program, level, size, args, work):
    """One level's picture: the saved level is the level itself, as when a player resumes it."""
    script = {"scene": level, "seed": args.seed,
              "settings": {"begin": 1, "level": level, "wepid": args.wepid}}
    if args.content:
        script["content"] = os.path.abspath(args.content)
    script_file = os.path.join(work, f"level{level}.json")
    picture = os.path.join(work, f"level{level}-{size[0]}x{size[1]}.png")
    with open(script_file, "w", encoding="utf-8") as f:
        json.dump(script, f)
    cmd = [program, "--script", script_file, "--screenshot", picture, "--frames", str(args.frames),
           "--size", f"{size[0]}x{size[1]}"]
    try:
        r = subprocess.run(cmd, capture_output=True, text=True, timeout=120)
    except subprocess.TimeoutExpired:
        return level, None, "took more than 120 s"
    if r.returncode != 0 or not os.path.isfile(picture):
        return level, None, (r.stderr.strip() or f"exit code {r.returncode}")
    return level, picture, r.stderr.strip()


def make_sheet(program, levels, size, out, args, work):
    with ThreadPoolExecutor(max_workers=min(args.jobs, len(levels))) as pool:
        results = list(pool.map(lambda n: render(program, n, size, args, work), levels))
    failed = [(n, message) for n, picture, message in results if not picture]
    for n, message in failed:
        print(f"contact_sheet: level {n}: {message}", file=sys.stderr)
    if failed:
        fail(f"{len(failed)} of {len(levels)} levels could not be pictured; no sheet written", 1)
    for n, _, message in results:
        if message:  # content problems the game reported on the way; the picture is still made
            print(f"contact_sheet: level {n}: {message}", file=sys.stderr)

    tile_h = round(args.tile_width * size[1] / size[0])
    title = f"{span(levels)} at {size[0]}x{size[1]}"
    cmd = ["montage", "-background", "#202020", "-fill", "#f0f0f0", "-pointsize", "14", "-title", title]
    for n, picture, _ in results:
        cmd += ["-label", f"Level {n}", picture]
    cmd += ["-tile", f"{min(args.columns, len(levels))}x", "-geometry", f"{args.tile_width}x{tile_h}+6+6", out]
    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    r = subprocess.run(cmd, capture_output=True, text=True)
    if r.returncode != 0:
        fail(f"montage failed: {r.stderr.strip()}", 1)
    print(f"{out}: {title}")


def main():
    args = parse_args()
    if not shutil.which("montage"):
        fail("ImageMagick's montage is needed to tile the pictures: apt-get install imagemagick")
    levels = parse_levels(args.levels)
    program = find_program(args.program)
    check_levels(levels, args.content)

    if args.all_aspects:
        sheets = [(preset_size(a), os.path.join(ROOT, PRESET_OUT[a])) for a in ("16:9", "4:3", "2.2:1")]
    elif args.aspect:
        sheets = [(preset_size(args.aspect), args.out or os.path.join(ROOT, PRESET_OUT[args.aspect]))]
    else:
        size = parse_size(args.size) if args.size else preset_size("16:9")
        sheets = [(size, args.out or os.path.join(ROOT, PRESET_OUT["16:9"]))]

    with tempfile.TemporaryDirectory(prefix="contact-sheet-") as work:
        for size, out in sheets:
            make_sheet(program, levels, size, out, args, work)


if __name__ == "__main__":
    main()
