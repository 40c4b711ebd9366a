#!/usr/bin/env python3
# Usage: tools/difficulty_curve.py [--levels docs/levels.json] [--svg docs/difficulty.svg]
#                                  [--png docs/difficulty.png | --no-png]
#
# Draws the difficulty curve of the levels measured by tools/level_metrics.py: level number
# across, the share of random throw sequences that win and the aim tolerance as two lines,
# the weapons a win needs out of those the level gives as bars, blocks of five marked. The
# picture is written as SVG (plain text, no library); the PNG is converted from it with
# rsvg-convert (Debian: librsvg2-bin), and without it the tool says so and exits 1.

import argparse
import json
import os
import shutil
import subprocess
import sys
from xml.sax.saxutils import escape

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
W, H = 1000, 560
LEFT, RIGHT, TOP, BOTTOM = 70, 80, 80, 76
SHARE_COLOR, TOLERANCE_COLOR, BAR_COLOR = "#d0543a", "#2f6db5", "#c9c1ad"
FONT = "DejaVu Sans, Verdana, sans-serif"


def parse_args():
    p = argparse.ArgumentParser(description="Draw the levels' difficulty curve from docs/levels.json.")
    p.add_argument("--levels", default=os.path.join(ROOT, "docs", "levels.json"))
    p.add_argument("--svg", default=os.path.join(ROOT, "docs", "difficulty.svg"))
    p.add_argument("--png", default=os.path.join(ROOT, "docs", "difficulty.png"))
    p.add_argument("--no-png", action="store_true", help="write only the SVG")
    p.add_argument("--first", type=int, default=1, help="first level on the axis (default 1)")
    p.add_argument("--last", type=int, default=50, help="last level on the axis (default 50)")
    p.add_argument("--tolerance-max", type=float, default=0.4,
                   help="top of the aim tolerance axis in world units (default 0.4, the largest nudge tried)")
    return p.parse_args()


class Plot:
    def __init__(self, first, last, tolerance_max):
        self.first, self.last, self.tmax = first, last, tolerance_max
        self.parts = []

    def x(self, level):
        span = self.last - self.first + 1
        return LEFT + (level - self.first + 0.5) / span * (W - LEFT - RIGHT)

    def y(self, fraction):
        """A fraction of the plot's height, 0 at the bottom axis."""
        return H - BOTTOM - max(0.0, min(1.0, fraction)) * (H - TOP - BOTTOM)

    def add(self, text):
        self.parts.append(text)

    def text(self, x, y, s, size=12, anchor="middle", color="#333", weight="normal", rotate=None):
        turn = f' transform="rotate({rotate} {x:.1f} {y:.1f})"' if rotate is not None else ""
        self.add(f'<text x="{x:.1f}" y="{y:.1f}" font-family="{FONT}" font-size="{size}" fill="{color}" '
                 f'text-anchor="{anchor}" font-weight="{weight}"{turn}>{escape(str(s))}</text>')

    def line(self, x1, y1, x2, y2, color="#333", width=1.0, dash=None):
        d = f' stroke-dasharray="{dash}"' if dash else ""
        self.add(f'<line x1="{x1:.1f}" y1="{y1:.1f}" x2="{x2:.1f}" y2="{y2:.1f}" stroke="{color}" '
                 f'stroke-width="{width}"{d}/>')

    def svg(self):
        head = (f'<svg xmlns="http://www.w3.org/2000/svg" width="{W}" height="{H}" viewBox="0 0 {W} {H}">\n'
                f'<rect width="{W}" height="{H}" fill="#fbf8f1"/>\n')
        return head + "\n".join(self.parts) + "\n</svg>\n"


def axes(p):
    x0, x1, y0, y1 = LEFT, W - RIGHT, H - BOTTOM, TOP
    # Blocks of five: a band on every other block, a boundary between blocks.
    for start in range(p.first - (p.first - 1) % 5, p.last + 1, 5):
        a, b = max(start, p.first), min(start + 4, p.last)
        left, right = p.x(a) - (p.x(a + 1) - p.x(a)) / 2, p.x(b) + (p.x(a + 1) - p.x(a)) / 2
        if ((start - 1) // 5) % 2 == 1:
            p.add(f'<rect x="{left:.1f}" y="{y1}" width="{right - left:.1f}" height="{y0 - y1}" fill="#efe9dc"/>')
        if start > p.first:
            p.line(left, y1, left, y0, "#b8ad96", 1, "4 3")
        p.text((left + right) / 2, y0 + 34, f"block {(start - 1) // 5 + 1}", 10, color="#8a7f69")
    for i in range(0, 11, 2):
        f = i / 10
        p.line(x0, p.y(f), x1, p.y(f), "#e2dccd", 1)
        p.text(x0 - 8, p.y(f) + 4, f"{i * 10}%", 11, "end")
        p.text(x1 + 8, p.y(f) + 4, f"{p.tmax * f:.2f}", 11, "start", TOLERANCE_COLOR)
    p.line(x0, y0, x1, y0)
    p.line(x0, y0, x0, y1)
    p.line(x1, y0, x1, y1, TOLERANCE_COLOR)
    for n in range(p.first, p.last + 1):
        if n == p.first or n % 5 == 0:
            p.line(p.x(n), y0, p.x(n), y0 + 4)
            p.text(p.x(n), y0 + 17, n, 11)
    p.text((x0 + x1) / 2, H - 12, "level", 13)
    p.text(22, (y0 + y1) / 2, "random throws that win; weapons a win needs of those given", 12, rotate=-90)
    p.text(W - 20, (y0 + y1) / 2, "aim tolerance (world units)", 12, color=TOLERANCE_COLOR, rotate=90)


def bars(p, levels):
    width = (p.x(p.first + 1) - p.x(p.first)) * 0.6
    for n, m in levels.items():
        if m.get("fewest") is None or not m.get("weapons"):
            continue
        top = p.y(m["fewest"] / m["weapons"])
        p.add(f'<rect x="{p.x(n) - width / 2:.1f}" y="{top:.1f}" width="{width:.1f}" '
              f'height="{p.y(0) - top:.1f}" fill="{BAR_COLOR}"/>')
        p.text(p.x(n), top - 4, f"{m['fewest']}/{m['weapons']}", 9, color="#6d6554")


def series(p, levels, key, scale, color):
    """Markers at every measured level; a line joins neighbouring levels only, so a gap shows."""
    points = {n: m[key] / scale for n, m in levels.items() if m.get(key) is not None}
    for n, f in points.items():
        if n + 1 in points:
            p.line(p.x(n), p.y(f), p.x(n + 1), p.y(points[n + 1]), color, 2.2)
    for n, f in points.items():
        p.add(f'<circle cx="{p.x(n):.1f}" cy="{p.y(f):.1f}" r="4" fill="{color}" stroke="#fbf8f1" stroke-width="1.5"/>')


def legend(p, count):
    x, y = LEFT, 28
    p.text(x, y, "Nagekiri: how hard each level is", 16, "start", weight="bold")
    p.text(W - RIGHT, y, f"{count} level{'s' if count != 1 else ''} measured (tools/level_metrics.py)", 11, "end",
           "#8a7f69")
    y += 20
    entries = [(SHARE_COLOR, "line", "random throw sequences that win"),
               (TOLERANCE_COLOR, "line", "aim tolerance of the winning run"),
               (BAR_COLOR, "bar", "fewest weapons a win needs / weapons given")]
    for color, kind, label in entries:
        if kind == "line":
            p.line(x, y - 4, x + 22, y - 4, color, 2.2)
            p.add(f'<circle cx="{x + 11}" cy="{y - 4}" r="4" fill="{color}"/>')
        else:
            p.add(f'<rect x="{x + 4}" y="{y - 11}" width="14" height="12" fill="{color}"/>')
        p.text(x + 28, y, label, 12, "start")
        x += 40 + 7 * len(label)


def draw(levels, first, last, tolerance_max):
    p = Plot(first, last, tolerance_max)
    shown = {n: m for n, m in levels.items() if first <= n <= last}
    axes(p)
    bars(p, shown)
    series(p, shown, "random_wins", 1.0, SHARE_COLOR)
    series(p, shown, "tolerance", tolerance_max, TOLERANCE_COLOR)
    legend(p, len(shown))
    return p.svg()


def main():
    args = parse_args()
    if args.last - args.first < 1:
        sys.exit("--last must come after --first")
    with open(args.levels) as f:
        raw = json.load(f)
    levels = {}
    for key, m in raw.items():
        if not key.isdigit() or not isinstance(m, dict):
            sys.exit(f"{args.levels}: \"{key}\": expected a level number and its measures")
        levels[int(key)] = m
    levels = dict(sorted(levels.items()))
    with open(args.svg, "w") as f:
        f.write(draw(levels, args.first, args.last, args.tolerance_max))
    print(f"wrote {os.path.relpath(args.svg)}", file=sys.stderr)
    if args.no_png:
        return 0
    rsvg = shutil.which("rsvg-convert")
    if not rsvg:
        print(f"no rsvg-convert (Debian: librsvg2-bin): {os.path.relpath(args.png)} was not made; "
              "--no-png writes only the SVG", file=sys.stderr)
        return 1
    subprocess.run([rsvg, "-f", "png", "-o", args.png, args.svg], check=True)
    print(f"wrote {os.path.relpath(args.png)}", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
