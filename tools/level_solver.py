#!/usr/bin/env python3
# Usage: tools/level_solver.py --sim BUILD/nagekiri-sim --scene 1 --wepid 4 [--set s1=1] [--out WIN.json]
#
# Searches for throws that win a level with the saved weapon id, by playing candidate drags
# in the simulator (deterministic for a seed) and keeping the few best runs after each
# throw. It uses no more weapons than the level gives. On a win it prints the script (or
# writes it to --out, ready to sit beside its .out as a checked example); when nothing wins
# it prints the best run found and exits 1, which is the evidence to start from.

import argparse
import json
import math
import os
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

TRACE = ["GOD.allow", "GOD.count", "GOD.knifecount", "Fruitsb.permission"]


def solver_options(p, wepid_required=True):
    """The options that say which level is searched and how; tools/level_metrics.py shares them."""
    p.add_argument("--sim", required=True, help="the nagekiri-sim program")
    p.add_argument("--scene", default="1", help="level scene number or name (default 1)")
    p.add_argument("--wepid", type=int, required=wepid_required, default=None if wepid_required else 1,
                   help="saved weapon id (1-3 katana, 4-7 shuriken, 8-12 disc)")
    p.add_argument("--set", action="append", default=[], metavar="KEY=N",
                   help="another saved setting, e.g. s1=1 (repeatable)")
    p.add_argument("--level", type=int, help="saved level (default: the scene number)")
    p.add_argument("--points", type=int, default=40, help="saved points (default 40)")
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--content", help="content folder (default: the game's own)")
    p.add_argument("--beam", type=int, default=4, help="runs kept after each throw (default 4)")
    p.add_argument("--jobs", type=int, default=min(8, os.cpu_count() or 1))
    p.add_argument("--from", dest="origin", type=float, nargs=2, default=[-2.0, 0.0],
                   help="centre of every drag in world units (default -2 0)")
    p.add_argument("--lengths", type=float, nargs=3, default=[2.0, 7.0, 0.5], metavar=("MIN", "MAX", "STEP"),
                   help="drag lengths tried (default 2 7 0.5)")
    p.add_argument("--angles", type=float, nargs=3, default=[-10.0, 85.0, 5.0], metavar=("MIN", "MAX", "STEP"),
                   help="drag angles tried in degrees from the right (default -10 85 5)")
    p.add_argument("--waits", type=float, nargs="+", default=[0.3, 1.0, 2.0],
                   help="seconds waited before a throw (default 0.3 1 2)")
    p.add_argument("--margin", type=float, default=0.05,
                   help="a throw is preferred when it still does as well with its end moved this far "
                        "up, down, left or right (default 0.05; 0 turns it off)")
    p.add_argument("--settle", type=float, default=3.0, help="seconds a throw is watched before it is judged")
    p.add_argument("--verbose", action="store_true", help="print the best steps after each throw")


def parse_args():
    p = argparse.ArgumentParser(description="Find throws that win a level in the simulator.")
    solver_options(p)
    p.add_argument("--trace", nargs="*", default=[], help="extra values the written script traces")
    p.add_argument("--comment", default="", help="comment of the written script")
    p.add_argument("--out", help="write the winning script here")
    return p.parse_args()


def frange(lo, hi, step):
    n = int(math.floor((hi - lo) / step + 1e-9))
    return [round(lo + i * step, 4) for i in range(n + 1)]


class Runner:
    def __init__(self, args):
        self.args = args
        settings = {"begin": 1, "level": args.level if args.level is not None else int(args.scene),
                    "wepid": args.wepid, "points": args.points}
        for kv in args.set:
            key, _, value = kv.partition("=")
            settings[key] = int(value)
        self.settings = settings
        self.scene = int(args.scene) if args.scene.isdigit() else args.scene
        # Wait for the level's filter to be up, then tap it to start play.
        self.opening = [{"frames": 30}, {"tap": "Filter"}]

    @classmethod
    def from_script(cls, args, script, path):
        """A runner for the level of a written script (one `finish` wrote, say), as it was
        written: scene, settings, seed, content and the steps before its first throw."""
        runner = cls.__new__(cls)
        runner.args = argparse.Namespace(**vars(args))
        runner.args.seed = script.get("seed", 1)
        if "content" in script:
            runner.args.content = os.path.join(os.path.dirname(os.path.abspath(path)), script["content"])
        runner.settings = dict(script.get("settings", {}))
        runner.scene = script.get("scene", 0)
        runner.opening, _ = split_script(script.get("steps", []))
        return runner

    def script(self, steps, trace=TRACE, comment="", beside=None):
        s = {}
        if comment:
            s["comment"] = comment
        s["scene"] = self.scene
        s["settings"] = self.settings
        s["seed"] = self.args.seed
        if self.args.content:
            # A written script names its content from its own folder, as the simulator reads it.
            s["content"] = os.path.relpath(self.args.content, beside) if beside else os.path.abspath(self.args.content)
        s["trace"] = trace
        s["steps"] = self.opening + steps
        return s

    def run(self, steps):
        text = json.dumps(self.script(steps))
        r = subprocess.run([self.args.sim, "-"], input=text, capture_output=True, text=True)
        if r.returncode != 0:
            sys.exit(f"nagekiri-sim failed ({r.returncode}): {r.stderr.strip()}")
        return judge([json.loads(line) for line in r.stdout.splitlines() if line.strip()])


def split_script(steps):
    """A written script's steps as (opening, throws): the opening ends before the wait that
    comes ahead of the first drag; the throws leave out the closing watch after the last one."""
    drags = [i for i, st in enumerate(steps) if "drag" in st]
    if not drags:
        return list(steps), []
    first, last = drags[0], drags[-1]
    if first > 0 and "seconds" in steps[first - 1]:
        first -= 1
    end = len(steps)
    if end - 1 > last and "seconds" in steps[-1]:
        end -= 1
    return list(steps[:first]), list(steps[first:end])


def judge(lines):
    """What a run came to: won, lost, the targets and weapons left, a held two-hit fruit."""
    values = {}
    live = False     # play has gone live once
    stopped = None   # the frame in which play was stopped, judged once that frame is read
    result = {"won": False, "lost": False, "count": None, "knives": None, "held": False,
              "first_scene": None, "cleared": None, "end_frame": lines[-1]["frame"] if lines else 0, "win_frame": None}

    def over():
        return result["won"] or result["lost"]

    def judge_stop():
        # The last cut also stops play, in the same frame as the count reaches 0; with
        # targets standing at the end of that frame a bystander fell.
        if stopped is not None and not over() and (values.get("GOD.count") or 0) > 0:
            result["lost"] = True

    for line in lines:
        if stopped is not None and line["frame"] > stopped:
            judge_stop()
            stopped = None
        if over():
            break
        if "scene" in line:
            number = line["scene"]["number"]
            if result["first_scene"] is None:
                result["first_scene"] = number
            elif live:
                # A load once play is live: the next scene after a win, else the try is lost.
                if number != result["first_scene"] and values.get("GOD.count") == 0:
                    result["won"] = True
                    result["win_frame"] = line["frame"]
                else:
                    result["lost"] = True
        elif "trace" in line:
            key, value = line["trace"], line["value"]
            values[key] = value
            if key == "GOD.allow" and value:
                live = True
            elif key == "GOD.allow" and value is False and live:
                stopped = line["frame"]
            if key == "GOD.count" and value == 0 and live:
                result["cleared"] = line["frame"]  # the last target went; the load follows
    judge_stop()
    if not over():
        result["count"] = values.get("GOD.count")
        result["knives"] = values.get("GOD.knifecount")
        result["held"] = bool(values.get("Fruitsb.permission"))
    return result


def score(r):
    # Fewer targets standing first; a weapon held by a two-hit fruit is half of its cut.
    return (r["count"] if r["count"] is not None else 99) - (0.5 if r["held"] else 0.0)


def drag(origin, length, angle, frames=6):
    dx, dy = length * math.cos(math.radians(angle)), length * math.sin(math.radians(angle))
    a = [round(origin[0] - dx / 2, 3), round(origin[1] - dy / 2, 3)]
    b = [round(origin[0] + dx / 2, 3), round(origin[1] + dy / 2, 3)]
    return {"drag": {"from": a, "to": b, "frames": frames}}


def won(r):
    """A run that won, or whose last target went with nothing lost before the watch ended."""
    return bool(r["won"] or (r["cleared"] and not r["lost"]))


def start_of(runner):
    """The level as play goes live: (targets, weapons), or None when it does not start."""
    start = runner.run([{"seconds": 0.5}])
    if start["lost"] or start["count"] is None:
        return None
    return start


def search(args, runner, pool, start, max_throws=None, log=True):
    """Beam search by throw count. Returns (throws, steps, steadiness) for the first throw
    count at which a win was found and confirmed, else (None, best steps, None)."""
    knives, targets = start["knives"], start["count"]
    limit = knives if max_throws is None else min(knives, max_throws)
    throws = [drag(args.origin, l, a) for l in frange(*args.lengths) for a in frange(*args.angles)]
    candidates = [([{"seconds": w}, t], w) for w in args.waits for t in throws]
    beam = [([], score(start))]  # (steps without the watch after the last throw, score)
    best = None
    for depth in range(1, limit + 1):
        jobs = []
        for steps, _ in beam:
            for extra, _ in candidates:
                trial = steps + extra
                jobs.append((trial, pool.submit(runner.run, trial + [{"seconds": args.settle}])))
        scored, wins = [], []
        for trial, fut in jobs:
            r = fut.result()
            if won(r):
                wins.append((trial, r))
            elif not r["lost"] and r["count"] is not None:
                scored.append((trial, score(r), r))
        if wins:
            # The steadiest win of this throw count, then the earliest.
            wins.sort(key=lambda x: x[1]["cleared"] or x[1]["win_frame"])
            wins = wins[:args.beam * 6]
            steady = steadiness(pool, runner, args, [(t, -1.0) for t, _ in wins])
            order = sorted(range(len(wins)), key=lambda i: -steady[i])
            for i in order:
                if runner.run(wins[i][0] + [{"seconds": 8.0}])["won"]:
                    return depth, wins[i][0], steady[i]
        if not scored:
            break
        scored.sort(key=lambda x: x[1])
        # A few of the best by score, re-ranked by how well they stand a nudge.
        pool_of = scored[:args.beam * 6]
        steady = steadiness(pool, runner, args, [(t, sc) for t, sc, _ in pool_of])
        ranked = sorted(range(len(pool_of)), key=lambda i: (pool_of[i][1], -steady[i]))
        kept, per_score = [], {}
        for i in ranked:
            trial, sc, r = pool_of[i]
            # At most half the beam on one score keeps some other ways open.
            if per_score.get(sc, 0) >= max(1, (args.beam + 1) // 2):
                continue
            per_score[sc] = per_score.get(sc, 0) + 1
            kept.append((trial, sc))
            if len(kept) == args.beam:
                break
        beam = kept
        best = beam[0]
        if log:
            print(f"throw {depth}: best leaves {best[1]:g} of {targets} targets "
                  f"({len(jobs)} runs)", file=sys.stderr)
            if args.verbose:
                print(json.dumps(best[0]), file=sys.stderr)
    return None, best[0] if best else None, None


def main():
    args = parse_args()
    runner = Runner(args)
    start = start_of(runner)
    if start is None:
        sys.exit("the level did not start: no GOD, or it was left at once")
    print(f"scene {args.scene}, wepid {args.wepid}: {start['count']} targets, {start['knives']} weapons",
          file=sys.stderr)
    with ThreadPoolExecutor(max_workers=args.jobs) as pool:
        throws, steps, steady = search(args, runner, pool, start)
    if throws is not None:
        finish(runner, args, steps, steady)
        return 0
    print("no win found; the best run:", file=sys.stderr)
    if steps:
        print(json.dumps(runner.script(steps + [{"seconds": args.settle}], TRACE + args.trace)), file=sys.stdout)
    return 1


def nudged(trial, dx, dy):
    steps = json.loads(json.dumps(trial))
    last = [st for st in steps if "drag" in st][-1]["drag"]["to"]
    last[0] = round(last[0] + dx, 3)
    last[1] = round(last[1] + dy, 3)
    return steps


def steadiness(pool, runner, args, entries):
    """For each (steps, score): the share of four nudges of the last throw that do as well;
    a score below 0 asks for a win."""
    m = args.margin
    if m <= 0:
        return [1.0] * len(entries)
    futures = []
    for trial, sc in entries:
        futures.append([pool.submit(runner.run, nudged(trial, dx, dy) + [{"seconds": args.settle}])
                        for dx, dy in ((m, 0), (-m, 0), (0, m), (0, -m))])
    out = []
    for (trial, sc), fs in zip(entries, futures):
        good = 0
        for f in fs:
            r = f.result()
            if sc < 0:
                good += won(r)
            else:
                good += r["won"] or (not r["lost"] and r["count"] is not None and score(r) <= sc)
        out.append(good / 4.0)
    return out


def finish(runner, args, trial, steady=1.0):
    # Watch until the next scene has loaded, then a moment more.
    probe = runner.run(trial + [{"seconds": 8.0}])
    if not probe["won"]:
        return False
    last_throw = runner.run(trial)["end_frame"]
    tail = round((probe["win_frame"] - last_throw) / 60.0 + 0.4, 2)
    steps = trial + [{"seconds": tail}]
    text = json.dumps(runner.script(steps, TRACE + [t for t in args.trace if t not in TRACE], args.comment,
                                    os.path.dirname(os.path.abspath(args.out)) if args.out else None), indent=2)
    if args.out:
        with open(args.out, "w") as f:
            f.write(compact(text) + "\n")
        print(f"won in {sum(1 for s in trial if 'drag' in s)} throws: {args.out}", file=sys.stderr)
    else:
        print(compact(text))
    print(f"the last throw wins in {steady:.0%} of its nudges by {args.margin}", file=sys.stderr)
    return True


def compact(text):
    # One step a line, as the hand-written examples are.
    s = json.loads(text)
    head = {k: v for k, v in s.items() if k != "steps"}
    out = ["{"]
    for k, v in head.items():
        out.append(f"  {json.dumps(k)}: {json.dumps(v)},")
    out.append('  "steps": [')
    out.append(",\n".join("    " + json.dumps(st) for st in s["steps"]))
    out.append("  ]")
    out.append("}")
    return "\n".join(out)


if __name__ == "__main__":
    sys.exit(main())
