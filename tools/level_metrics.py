#!/usr/bin/env python3
# Usage: tools/level_metrics.py --sim BUILD/nagekiri-sim --scene 1 --wepid 1 [--script WIN.json]
#        tools/level_metrics.py --sim BUILD/nagekiri-sim --all [LEVEL|FROM-TO ...] [--wepid 4]
#
# How hard a level is with one weapon id, measured in the simulator:
#   fewest       the smallest throw count at which the level solver's search finds a win;
#                with a winning --script of k throws only fewer are searched (k if none wins)
#   random_wins  the share of --random random throw sequences that win: drag angles and
#                lengths drawn from the solver's ranges, waits between its shortest and
#                longest, as many throws as the level gives; the same for a --random-seed
#   tolerance    the largest nudge of every drag's end point (each in a random direction) up
#                to which at least half of --replays nudged replays of the winning run still
#                win at that nudge and at every smaller one; 0 when the smallest already fails
#   weapons, targets   what the level gives and asks for as play goes live
# Random and nudged runs are watched --watch seconds after their last throw, then judged as
# the solver judges. The winning run nudged is the --script's (if it still wins), else the
# one the search found. Each level prints one JSON object on standard output and a readable
# line on standard error. --all measures a list of levels (default: those with a checked
# winning run of the weapon's kind in docs/examples/levels/NN/) and merges their numbers
# into docs/levels.json; levels it does not measure keep what they had.

import argparse
import json
import math
import os
import random
import sys
import time
from concurrent.futures import ThreadPoolExecutor

from level_solver import Runner, drag, search, solver_options, split_script, start_of, won

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
NUDGES = [0.02, 0.05, 0.1, 0.15, 0.2, 0.3, 0.4]


def kind_of(wepid):
    """The kind's name as the examples use it, and the unlock a player who bought it has."""
    if 1 <= wepid <= 3:
        return "katana", None
    if 4 <= wepid <= 7:
        return "shuriken", "s1"
    if 8 <= wepid <= 12:
        return "sungod", "g1"
    return None, None


def parse_args(argv=None):
    p = argparse.ArgumentParser(description="Measure how hard a level is in the simulator.")
    solver_options(p, wepid_required=False)
    p.add_argument("--script", help="a checked winning script of the level; its run is the one nudged")
    p.add_argument("--all", nargs="*", metavar="LEVEL",
                   help="measure these levels (N or FROM-TO) and update --levels-file; none named: "
                        "every level with a checked run of the weapon's kind")
    p.add_argument("--levels-file", default=os.path.join(ROOT, "docs", "levels.json"))
    p.add_argument("--random", type=int, default=300, help="random throw sequences (default 300)")
    p.add_argument("--random-seed", type=int, default=1, help="seed of the random throws and nudges")
    p.add_argument("--nudges", type=float, nargs="+", default=NUDGES, help="nudges tried, in world units")
    p.add_argument("--replays", type=int, default=12, help="nudged replays per nudge (default 12)")
    p.add_argument("--watch", type=float, default=5.0,
                   help="seconds a random or nudged run is watched after its last throw before it is judged "
                        "(default 5; a --script's own closing watch when that is longer)")
    p.add_argument("--no-search", action="store_true", help="take the fewest throws from --script as they are")
    p.set_defaults(jobs=os.cpu_count() or 1)
    args = p.parse_args(argv)
    if args.script and args.all is not None:
        p.error("--script measures one level; --all finds each level's own")
    if args.no_search and not args.script:
        p.error("--no-search needs a --script")
    args.nudges = sorted(args.nudges)
    return args


def random_throws(rng, args, throws):
    lo, hi = min(args.waits), max(args.waits)
    steps = []
    for _ in range(throws):
        steps.append({"seconds": round(rng.uniform(lo, hi), 2)})
        steps.append(drag(args.origin, rng.uniform(args.lengths[0], args.lengths[1]),
                          rng.uniform(args.angles[0], args.angles[1])))
    return steps


def nudged_all(steps, rng, d):
    """The steps with every drag's end moved by d in a direction of its own."""
    out = json.loads(json.dumps(steps))
    for st in out:
        if "drag" in st:
            a = rng.uniform(0.0, 2.0 * math.pi)
            to = st["drag"]["to"]
            to[0] = round(to[0] + d * math.cos(a), 3)
            to[1] = round(to[1] + d * math.sin(a), 3)
    return out


def submit_random(pool, runner, args, throws):
    rng = random.Random(args.random_seed)
    watch = [{"seconds": args.watch}]
    return [pool.submit(runner.run, random_throws(rng, args, throws) + watch) for _ in range(args.random)]


def aim_tolerance(pool, runner, args, steps, watch_seconds):
    """(tolerance, {nudge: share of nudged replays that win}); None when the run itself does not win."""
    watch = [{"seconds": watch_seconds}]
    if not won(runner.run(steps + watch)):
        return None, {}
    rng = random.Random(args.random_seed)
    jobs = {d: [pool.submit(runner.run, nudged_all(steps, rng, d) + watch) for _ in range(args.replays)]
            for d in args.nudges}
    shares = {d: sum(won(f.result()) for f in fs) / len(fs) for d, fs in jobs.items()}
    tolerance = 0.0
    for d in args.nudges:
        if shares[d] < 0.5:
            break
        tolerance = d
    return tolerance, shares


def level_args(args, scene, wepid):
    a = argparse.Namespace(**vars(args))
    a.scene, a.wepid = str(scene), wepid
    _, unlock = kind_of(wepid)
    if unlock and not any(kv.partition("=")[0] == unlock for kv in a.set):
        a.set = a.set + [unlock + "=1"]
    return a


def measure(args, pool, scene, wepid, script_path=None):
    began = time.monotonic()
    a = level_args(args, scene, wepid)
    best, script_throws, watch = None, None, a.watch
    runner = Runner(a)
    if script_path:
        with open(script_path) as f:
            script = json.load(f)
        runner = Runner.from_script(a, script, script_path)
        wepid = runner.settings.get("wepid", wepid)
        opening, best = split_script(script.get("steps", []))
        # Its own closing watch, when longer: a last cut may come a while after the last throw.
        closing = script["steps"][len(opening) + len(best):]
        watch = max([a.watch] + [st["seconds"] for st in closing if "seconds" in st])
        if won(runner.run(best + [{"seconds": watch}])):
            script_throws = sum(1 for st in best if "drag" in st)
        else:
            # A checked run that no longer wins (the level changed since) bounds and shows nothing.
            print(f"level {scene}: {os.path.relpath(script_path, ROOT)} does not win now; searching instead",
                  file=sys.stderr)
            best, script_path, watch = None, None, a.watch
    start = start_of(runner)
    if start is None:
        raise SystemExit(f"scene {scene}: the level did not start: no GOD, or it was left at once")
    weapons, targets = start["knives"], start["count"]
    randoms = submit_random(pool, runner, a, weapons)

    if args.no_search and script_throws:
        fewest = script_throws
    else:
        limit = script_throws - 1 if script_throws else None
        throws, steps, _ = search(a, runner, pool, start, max_throws=limit, log=False) if limit != 0 else (None,) * 3
        fewest = throws if throws is not None else script_throws
        if best is None and throws is not None:
            best = steps
    tolerance, shares = aim_tolerance(pool, runner, a, best, watch) if best else (None, {})
    random_wins = round(sum(won(f.result()) for f in randoms) / max(1, len(randoms)), 4)
    return {"level": int(scene) if str(scene).isdigit() else scene, "wepid": wepid, "fewest": fewest,
            "random_wins": random_wins, "tolerance": tolerance, "weapons": weapons, "targets": targets,
            "random": len(randoms), "nudge_wins": {f"{d:g}": s for d, s in shares.items()},
            "run": os.path.relpath(script_path, ROOT) if script_path else ("search" if best else None),
            "seconds": round(time.monotonic() - began, 1)}


def readable(m):
    fewest = f"fewest {m['fewest']} throws" if m["fewest"] is not None else "no win found"
    tol = ("aim tolerance " + (f"{m['tolerance']:g}" if m["tolerance"] is not None else "none: the run does not win")
           if m["run"] else "no winning run to nudge")
    nudges = ", ".join(f"{d} {s:.0%}" for d, s in m["nudge_wins"].items())
    return (f"level {m['level']}, wepid {m['wepid']}: {m['targets']} targets, {m['weapons']} weapons; {fewest}; "
            f"{m['random_wins']:.1%} of {m['random']} random runs win; {tol}"
            + (f" (nudged wins: {nudges})" if nudges else "") + f"; {m['seconds']:g} s")


def level_list(words, wepid):
    if words:
        out = []
        for w in words:
            lo, _, hi = w.partition("-")
            out += list(range(int(lo), int(hi or lo) + 1))
        return sorted(set(out))
    kind, _ = kind_of(wepid)
    folder = os.path.join(ROOT, "docs", "examples", "levels")
    if not kind or not os.path.isdir(folder):
        return []
    return sorted(int(n) for n in os.listdir(folder)
                  if n.isdigit() and os.path.exists(os.path.join(folder, n, kind + ".json")))


def checked_run(level, wepid):
    kind, _ = kind_of(wepid)
    path = os.path.join(ROOT, "docs", "examples", "levels", f"{level:02d}", f"{kind}.json") if kind else None
    if not path or not os.path.exists(path):
        return None
    with open(path) as f:
        # Only a run of this very weapon id measures it.
        return path if json.load(f).get("settings", {}).get("wepid") == wepid else None


def merge_into(path, measured):
    levels = {}
    if os.path.exists(path):
        with open(path) as f:
            levels = json.load(f)
    for m in measured:
        levels[str(m["level"])] = {k: m[k] for k in ("fewest", "random_wins", "tolerance", "weapons", "targets", "wepid")}
    text = json.dumps(dict(sorted(levels.items(), key=lambda kv: int(kv[0]))), indent=2) + "\n"
    tmp = path + ".tmp"
    with open(tmp, "w") as f:
        f.write(text)
    os.replace(tmp, path)


def main():
    args = parse_args()
    with ThreadPoolExecutor(max_workers=args.jobs) as pool:
        if args.all is None:
            m = measure(args, pool, args.scene, args.wepid, args.script)
            print(json.dumps(m), flush=True)
            print(readable(m), file=sys.stderr)
            return 0
        levels = level_list(args.all, args.wepid)
        if not levels:
            sys.exit(f"no levels to measure: none named, and none has a checked run for weapon id {args.wepid}")
        measured = []
        for n in levels:
            m = measure(args, pool, n, args.wepid, checked_run(n, args.wepid))
            print(json.dumps(m), flush=True)
            print(readable(m), file=sys.stderr)
            measured.append(m)
            merge_into(args.levels_file, measured)  # kept after each level, so a stop loses little
    return 0


if __name__ == "__main__":
    sys.exit(main())
