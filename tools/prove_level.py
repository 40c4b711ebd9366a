#!/usr/bin/env python3
# Usage: tools/prove_level.py --sim BUILD/nagekiri-sim LEVEL [--kinds katana shuriken sungod] [solver options]
#
# Proves a level winnable with each base weapon: runs tools/level_solver.py once per kind
# (katana id 1, shuriken 4 with "s1", sun-god disc 8 with "g1", as a player who bought the
# kind has them) and keeps each win as a checked example, docs/examples/levels/NN/KIND.json
# beside the .out the simulator prints for it (ctest diffs the two); each ends as the next
# scene loads ("until": "another scene"). Options after the level go to the solver unchanged
# (--beam 8, --waits 0.3 1 2 3, ...). Exits 1 if a kind found no win; its best run is left in
# NN/KIND.best.json to start from.

import argparse
import json
import os
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
KINDS = {"katana": (1, None, "base katanas"), "shuriken": (4, "s1=1", "base shurikens"),
         "sungod": (8, "g1=1", "base sun-god discs")}


def main():
    p = argparse.ArgumentParser(description="Prove a level with each base weapon and keep the wins.")
    p.add_argument("--sim", required=True)
    p.add_argument("level", type=int)
    p.add_argument("--kinds", nargs="+", default=list(KINDS), choices=list(KINDS))
    p.add_argument("--jobs", type=int, default=max(1, (os.cpu_count() or 3) // 3))
    args, solver_args = p.parse_known_args()
    folder = os.path.join(ROOT, "docs", "examples", "levels", f"{args.level:02d}")
    os.makedirs(folder, exist_ok=True)

    def prove(kind):
        wepid, unlock, words = KINDS[kind]
        out = os.path.join(folder, kind + ".json")
        cmd = [sys.executable, os.path.join(ROOT, "tools", "level_solver.py"), "--sim", args.sim,
               "--scene", str(args.level), "--wepid", str(wepid), "--jobs", str(args.jobs), "--out", out]
        if unlock:
            cmd += ["--set", unlock]
        r = subprocess.run(cmd + solver_args, capture_output=True, text=True)
        if r.returncode != 0:
            with open(os.path.join(folder, kind + ".best.json"), "w") as f:
                f.write(r.stdout)
            return kind, False, r.stderr.strip().splitlines()[-3:]
        with open(out) as f:
            script = json.load(f)
        throws = sum(1 for s in script["steps"] if "drag" in s)
        note = (f"Level {args.level} won with {throws} {words} (weapon id {wepid}), a run found by "
                f"tools/level_solver.py; the next scene loads once the last target goes.")
        with open(out) as f:
            text = f.read()
        if '"comment"' not in text:
            text = text.replace("{\n", "{\n  \"comment\": " + json.dumps(note) + ",\n", 1)
        if '"until"' not in text:
            # The run ends as the next level loads, so the example does not hang on its content.
            text = text.replace('  "steps": [', '  "until": "another scene",\n  "steps": [', 1)
        with open(out, "w") as f:
            f.write(text)
        printed = subprocess.run([args.sim, out], capture_output=True, text=True, check=True).stdout
        with open(out[:-5] + ".out", "w") as f:
            f.write(printed)
        best = os.path.join(folder, kind + ".best.json")
        if os.path.exists(best):
            os.remove(best)
        return kind, True, [f"{throws} throws", r.stderr.strip().splitlines()[-1]]

    ok = True
    with ThreadPoolExecutor(max_workers=len(args.kinds)) as pool:
        for kind, won, lines in pool.map(prove, args.kinds):
            ok &= won
            print(f"level {args.level} {kind}: {'won' if won else 'NO WIN'}: " + "; ".join(lines))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
