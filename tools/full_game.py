#!/usr/bin/env python3
# Usage: tools/full_game.py [--sim BUILD/nagekiri-sim] [--write] [--last-block N]
#
# Plays the whole game as a new player would, with the base katana and each level's checked
# run (docs/examples/levels/NN/katana.json): from an empty store through the introduction
# (pin the paper, then Skip) into level 1, every block, the armory after every block, and
# on to the ending screen. At the first shop visit with enough points the shuriken is
# bought (the shop reloads), then the katana rim is chosen again, which saves "wepid" 1 and
# leaves, so the katana runs still apply; every other visit leaves through the katana rim
# too. The rate prompt after level 21 is declined and the one after level 43 accepted.
#
# One run goes as far as its levels are won: docs/examples/fullgame.json. The slow-motion
# finish of a block's last level leaves the physics step at 0.01 s for the rest of the run,
# while every level's run was proven from a program start (0.02 s), so the next block's
# runs miss in the same run. The game then goes on as a player who quits after each shop
# visit plays it: one program start a block, from the store the one before saved
# (docs/examples/fullgame/blockNN.json), each ending as the next block (or the ending)
# loads.
#
# Each script is composed piece by piece: a level's steps up to its last throw, then a wait
# found by running what is composed so far, so that every new scene loads in the first frame
# of the steps made for it (as it does in the level's own run). The plays stop at the last
# block whose five levels all have a katana run. Each play is then checked (levels in order,
# no failed try, each block end saved with wepid 1, the buy, the ending reached) and the
# block ends are printed. --write keeps them as the examples (ctest diffs each .out).

import argparse
import json
import os
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LEVELS = os.path.join(ROOT, "docs", "examples", "levels")
EXAMPLE = os.path.join(ROOT, "docs", "examples", "fullgame")
SHOP = "Armor Shop"
ENDING = 51
RATE_PROMPTS = {21: "Not Now Button", 43: "Rate Button"}
TRACE = ["settings", "GOD.count", "GOD.temppoint"]
PROBE = 1200  # frames run past a composed prefix to see what it loads next


class Failure(Exception):
    pass


def run(sim, script):
    r = subprocess.run([sim, "-"], input=json.dumps(script), capture_output=True, text=True)
    if r.returncode != 0:
        raise Failure(f"simulator exit {r.returncode}: {r.stderr.strip()}")
    return r.stdout, [json.loads(line) for line in r.stdout.splitlines()]


def prices():
    """The shuriken's and the sun-god disc's prices, as the shop scene sets them."""
    with open(os.path.join(ROOT, "content", "scenes", SHOP + ".json")) as f:
        scene = json.load(f)
    found = {}
    for o in scene["objects"]:
        for c in o.get("components", []):
            if c["type"] == "Rim" and o.get("name") in ("Shuriken Rim", "Sun-god Disc Rim"):
                found[o["name"]] = c["Vanity"]
    if len(found) != 2:
        raise Failure("the shop scene does not price both locked kinds")
    return found["Shuriken Rim"], found["Sun-god Disc Rim"]


COMMITTED_ONLY = False


def committed(*paths):
    """True when each file is in git with no change on top (a level still being built is not)."""
    rel = [os.path.relpath(p, ROOT) for p in paths]
    tracked = subprocess.run(["git", "-C", ROOT, "ls-files", "--error-unmatch", *rel], capture_output=True)
    changed = subprocess.run(["git", "-C", ROOT, "status", "--porcelain", *rel], capture_output=True, text=True)
    return tracked.returncode == 0 and not changed.stdout.strip()


def katana_run(level):
    path = os.path.join(LEVELS, f"{level:02d}", "katana.json")
    if not os.path.exists(path):
        return None
    if COMMITTED_ONLY and not committed(path, os.path.join(ROOT, "content", "scenes", f"{level}.json")):
        return None
    with open(path) as f:
        script = json.load(f)
    steps = script["steps"]
    # The last step only waits for the next scene; the composer finds that wait itself.
    if set(steps[-1]) - {"frames", "seconds"}:
        raise Failure(f"{path}: the last step is not a wait")
    return steps


class Composer:
    def __init__(self, sim, scene=0, settings=None, seed=1):
        self.sim = sim
        self.script = {"comment": "", "scene": scene}
        if settings is not None:
            self.script["settings"] = settings
        self.script.update({"seed": seed, "trace": TRACE, "steps": []})

    def copy(self):
        other = Composer(self.sim)
        other.script = dict(self.script, steps=list(self.script["steps"]))
        return other

    def probe(self, extra, trace=()):
        """Runs the composed steps plus `extra` and PROBE frames, tracing `trace` as well;
        returns the frame at which the extra steps end and the printed lines."""
        script = dict(self.script, steps=self.script["steps"] + extra + [{"frames": PROBE}],
                      trace=self.script["trace"] + list(trace))
        _, lines = run(self.sim, script)
        return lines[-1]["frame"] - PROBE, lines

    def settle(self, extra, expect, include_load=False):
        """Appends `extra` and a wait that ends just before the next scene load (or on it),
        after checking that the scene loaded is `expect` (a number or a name)."""
        end, lines = self.probe(extra)
        loads = [l for l in lines if "scene" in l and l["frame"] > end]
        if not loads:
            raise Failure(f"no scene loads after frame {end} (expected {expect})")
        got = loads[0]["scene"]
        if expect not in (got["number"], got["name"]):
            raise Failure(f"scene {got} loaded at frame {loads[0]['frame']}, expected {expect}")
        wait = loads[0]["frame"] - end - (0 if include_load else 1)
        self.script["steps"] += extra + ([{"frames": wait}] if wait > 0 else [])
        return lines

    def saves(self):
        """Every store saved by the composed steps, in order."""
        _, lines = self.probe([])
        return [l["save"] for l in lines if "save" in l]

    def saved(self):
        saves = self.saves()
        return saves[-1] if saves else {}


# Cannon shots, wanderers and the like draw from the game's one random generator, so a
# level's checked run wins only from the draws its own run starts with. A player's idle
# actions before a block (throws at the post in the introduction, rattling the locked
# sun-god padlock in the shop, or lingering there while its own rattles come) move the
# generator on; the first of those after which the whole block is won is kept.
INTRO_THROWS = [{"drag": {"from": [-6, -1.5], "to": [-5.2, -1.1], "frames": 6}},   # a short lob
                {"drag": {"from": [-6, -1.5], "to": [-3.5, 0.5], "frames": 6}},    # at the post
                {"drag": {"from": [-6, -1.5], "to": [-1.0, 3.0], "frames": 6}}]    # far over it
PIN = [{"seconds": 1.0}, {"drag": {"from": [-6, -1.5], "to": [-2, 1.7], "frames": 30}}, {"seconds": 2.0}]


def intro_options():
    yield []
    for n in (1, 2, 3):  # five weapons: the pin and three more leave one
        for i in range(len(INTRO_THROWS) ** n):
            seq = []
            for _ in range(n):
                seq += [INTRO_THROWS[i % len(INTRO_THROWS)], {"seconds": 1.5}]
                i //= len(INTRO_THROWS)
            yield seq


def shop_options(points, sungod_price):
    yield []
    if points < sungod_price:  # a tap on the padlock with enough points would buy the disc
        for n in range(1, 60):
            yield [{"tap": "Sun-god Disc Lock"}, {"seconds": 0.6}] * n
    else:
        for n in range(1, 60):
            yield [{"seconds": 6.0 * n}]


def play_block(c, block):
    for level in range(5 * block - 4, 5 * block + 1):
        run_ = katana_run(level)
        if run_ is None:  # a level being built may drop its run for a while
            raise Failure(f"level {level} has no katana run")
        steps = run_[:-1]
        nxt = ENDING if level == 50 else SHOP if level % 5 == 0 else level + 1
        if level in RATE_PROMPTS:
            # The win holds at the prompt; answer it once it is up and has popped in.
            end, lines = c.probe(steps, ["Rate Panel.active"])
            up = [l["frame"] for l in lines if l.get("trace") == "Rate Panel.active" and l["value"] and l["frame"] > end]
            if not up:
                raise Failure(f"level {level}: no rate prompt after the last throw")
            steps = steps + [{"frames": up[0] - end + 30}, {"press": RATE_PROMPTS[level]}]
        c.settle(steps, nxt, include_load=(level == 50))


def search(c, options, block, tail):
    """Tries each idle option before the block until the block is won; `tail` makes the
    option's steps lead into the block's first level."""
    tried = 0
    for option in options:
        tried += 1
        trial = c.copy()
        try:
            tail(trial, option)
            play_block(trial, block)
        except Failure as e:
            last = e
            continue
        return trial, option
    raise Failure(f"block {block} was not won after any of {tried} idle options (last: {last})")


def compose(sim, last_block):
    """The one-run play, as far as it can be won; returns the script, the blocks won, the
    block after which the shuriken was bought and why the play stopped early (or None)."""
    c = Composer(sim)
    price, sungod = prices()
    bought_at, stop = None, None
    # The introduction: the first press is held a moment, then a throw pins the paper on the
    # post and the skip button shows; it starts level 1.
    try:
        c, _ = search(c, intro_options(), 1,
                      lambda t, o: t.settle(PIN + o + [{"press": "Skip"}], 1))
    except Failure as e:
        raise Failure(f"the first block cannot be won in one run: {e}")
    won = 1
    for block in range(2, last_block + 1):
        store = c.saved()
        if bought_at is None and "s1" not in store and store.get("points", 0) >= price:
            c.settle([{"seconds": 1.0}, {"press": "Shuriken Rim"}], SHOP)
            store = c.saved()
            bought_at = block - 1
        # Choosing the katana saves "wepid" 1 and leaves for the saved level.
        try:
            c, _ = search(c, shop_options(store.get("points", 0), sungod), block,
                          lambda t, o: t.settle([{"seconds": 1.0}] + o + [{"press": "Katana Rim"}], 5 * block - 4))
        except Failure as e:
            stop = str(e)
            break
        won = block
    if won < 10:
        store = c.saved()
        if bought_at is None and "s1" not in store and store.get("points", 0) >= price:
            c.settle([{"seconds": 1.0}, {"press": "Shuriken Rim"}], SHOP)
            bought_at = won
        c.settle([{"seconds": 1.0}, {"press": "Katana Rim"}], 5 * won + 1, include_load=True)
    return c.script, won, bought_at, price, stop


def session(sim, block, store, bought):
    """A later program start: the start scene with the saved `store` goes straight to the
    saved level; one block, the shop, and the run ends as the next block (or the ending)
    loads. Returns the script and whether the shuriken was bought in it."""
    price, _ = prices()
    last = None
    for seed in range(1, 101):  # a block whose cannons need other draws: another day's luck
        c = Composer(sim, settings=store, seed=seed)
        try:
            play_block(c, block)
            if block == 10:
                return c.script, False
            saved = c.saved()
            buy = not bought and "s1" not in saved and saved.get("points", 0) >= price
            if buy:
                c.settle([{"seconds": 1.0}, {"press": "Shuriken Rim"}], SHOP)
            c.settle([{"seconds": 1.0}, {"press": "Katana Rim"}], 5 * block + 1, include_load=True)
            return c.script, buy
        except Failure as e:
            last = e
    raise Failure(f"block {block} was not won from a program start with any seed (last: {last})")


def check_session(lines, block, store, buy, price):
    """A session's own account: the saved level, its block in order, the block end saved,
    the shop, and the next level; returns the block end's points and what the shop left."""
    order = []
    for l in lines:
        if "scene" in l:
            s = l["scene"]
            name = SHOP if s["name"] == SHOP else s["number"]
            if name == SHOP or not order or order[-1] != name:
                order.append(name)
    want = [0] + list(range(5 * block - 4, 5 * block + 1))
    want += [ENDING] if block == 10 else [SHOP] * (2 if buy else 1) + [5 * block + 1]
    if order != want:
        raise Failure(f"block {block}: scenes loaded {order}, expected {want}")
    final = lines[-1]["end"]["settings"]
    if block == 10:
        if final.get("episode1") != 1:
            raise Failure(f"the ending is reached without the completion badge: {final}")
        return None, None, final
    at = [l["save"] for l in lines if "save" in l and l["save"].get("level") == 5 * block + 1]
    if not at:
        raise Failure(f"block {block}: no save of level {5 * block + 1}")
    end, left = at[0], final
    if end["points"] <= store["points"] or end.get("wepid") != 1 or left.get("wepid") != 1:
        raise Failure(f"block {block}: saved {end} after {store}")
    if left["points"] != end["points"] - (price if buy else 0) or (buy and "s1" not in left):
        raise Failure(f"block {block}: the shop left {left} after {end}")
    return end["points"], left["points"], final


def check(lines, won, bought_at, price):
    """The run's own account of the game: levels in order, no failed try, each block end
    saved, the one buy; `won` blocks, then the ending or the next block's first level."""
    order = []
    for l in lines:
        if "scene" in l:
            s = l["scene"]
            if s["name"] == SHOP:
                order.append(SHOP)
            elif not order or order[-1] != s["number"]:
                order.append(s["number"])
    want = [0]
    for block in range(1, won + 1):
        want += list(range(5 * block - 4, 5 * block + 1))
        if block < 10:
            want += [SHOP] * (2 if block == bought_at else 1)
    want.append(ENDING if won == 10 else 5 * won + 1)
    if order != want:
        raise Failure(f"scenes loaded {order}, expected {want}")

    saves = [l["save"] for l in lines if "save" in l]
    ends, points = [], 10
    for block in range(1, min(won, 9) + 1):
        # The win of the block's last level saves the next block's first level.
        at = [s for s in saves if s.get("level") == 5 * block + 1]
        if not at:
            raise Failure(f"block {block}: no save of level {5 * block + 1}")
        end, left = at[0], at[-1]
        if end.get("wepid") != 1 or left.get("wepid") != 1:
            raise Failure(f"block {block} saves wepid {end.get('wepid')}, then {left.get('wepid')}")
        if end["points"] <= points:
            raise Failure(f"block {block} earned nothing: {end['points']} after {points}")
        if block == bought_at:
            if end["points"] < price or left["points"] != end["points"] - price or "s1" not in left:
                raise Failure(f"block {block}: the buy saved {left} after {end}")
        elif left["points"] != end["points"] or ("s1" in left) != (bought_at is not None and block > bought_at):
            raise Failure(f"block {block}: the shop changed the store {end} -> {left}")
        ends.append((block, end["points"], left["points"]))
        points = left["points"]
    final = lines[-1]["end"]
    if final["settings"].get("wepid") != 1 or ("s1" in final["settings"]) != (bought_at is not None):
        raise Failure(f"the run ends with {final['settings']}")
    return ends, final


def layout(script):
    """The script as the level examples lay theirs out: one key, then one step, a line."""
    head = [f"  {json.dumps(k)}: {json.dumps(v)}" for k, v in script.items() if k != "steps"]
    steps = ",\n".join("    " + json.dumps(s) for s in script["steps"])
    return "{\n" + ",\n".join(head) + ',\n  "steps": [\n' + steps + "\n  ]\n}\n"


def last_complete_block():
    n = 0
    while n < 10 and all(katana_run(lv) is not None for lv in range(5 * n + 1, 5 * n + 6)):
        n += 1
    return n


def write(path, script, sim):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path + ".json", "w") as f:
        f.write(layout(script))
    with open(path + ".json") as f:
        text, _ = run(sim, json.load(f))
    with open(path + ".out", "w") as f:
        f.write(text)


def main():
    p = argparse.ArgumentParser(description="Play the whole game with the katana runs and check it.")
    p.add_argument("--sim", default=os.path.join(ROOT, "build", "stable", "nagekiri-sim"))
    p.add_argument("--write", action="store_true",
                   help="keep the plays as docs/examples/fullgame.json/.out and docs/examples/fullgame/")
    p.add_argument("--last-block", type=int, help="stop after this block (default: the last complete one)")
    p.add_argument("--each-block", action="store_true",
                   help="also play every block that has all its runs on its own and print what it earns")
    p.add_argument("--committed", action="store_true",
                   help="use only levels whose scene and katana run are committed unchanged")
    args = p.parse_args()
    global COMMITTED_ONLY
    COMMITTED_ONLY = args.committed

    last = last_complete_block() if args.last_block is None else args.last_block
    if last < 1:
        print("level 1 to 5 need katana runs first", file=sys.stderr)
        return 1
    price, _ = prices()
    rows, sessions = [], []
    try:
        script, won, bought_at, price, stop = compose(args.sim, last)
        _, lines = run(args.sim, script)
        ends, final = check(lines, won, bought_at, price)
        rows += [(b, e, l, "one run") for b, e, l in ends]
        store, bought = final["settings"], bought_at is not None
    except Failure as e:
        print(f"full game: {e}", file=sys.stderr)
        return 1
    lost = None
    for block in range(won + 1, last + 1):
        try:
            sess, buy = session(args.sim, block, store, bought)
            _, lines = run(args.sim, sess)
            end, left, store = check_session(lines, block, sess["settings"], buy, price)
        except Failure as e:
            lost = str(e)  # the blocks before it are still kept
            break
        bought = bought or buy
        sessions.append((block, sess, end, left, buy))
        if end is not None:
            rows.append((block, end, left, "program start" + (f", seed {sess['seed']}" if sess["seed"] != 1 else "")))

    def ended(b, e, l):
        return f"block {b}: level {5 * b + 1}, points {e}" + (f", then {l} after the shuriken" if l != e else "")

    shown = "; ".join(ended(b, e, l) for b, e, l in ends)
    reach = "the ending screen (scene 51)" if won == 10 else f"level {5 * won + 1}"
    buy = (f"At the first visit with {price} points (after block {bought_at}) the shuriken rim buys "
           f"the shuriken and the shop reloads; the katana rim then saves wepid 1 again. "
           if bought_at else "")
    script["comment"] = (
        f"The game played in one run from an empty store to {reach}: the introduction (a throw "
        f"pins the paper, then Skip starts level 1 with 10 points), levels 1 to {5 * won} each won "
        f"with its checked base katana run (docs/examples/levels/NN/katana.json), and the armory "
        f"after every block, left through the katana rim. {buy}"
        f"Each block end must save the next block's first level, wepid 1 and the points: {shown}. "
        + (f"The run ends as level {5 * won + 1} loads: after the slow-motion finish of level {5 * won} "
           f"the physics step stays 0.01 s for the rest of the run, and the later levels' runs, proven "
           f"from a program start, are not won with it. The game goes on in docs/examples/fullgame/, "
           f"one program start a block, each from the store the one before saved. "
           if won < 10 else "")
        + "Composed and checked by tools/full_game.py.")
    for block, sess, end, left, bought_now in sessions:
        before = "docs/examples/fullgame.json" if block == won + 1 else f"block{block - 1:02d}.json"
        if block == 10:
            what = ("level 50 is won and the ending screen (scene 51) loads; the win saves the "
                    "completion badge (episode1 1) at once.")
        else:
            what = (f"the block end must save level {5 * block + 1}, wepid 1 and {end} points"
                    + (f"; at this first visit with {price} points the shuriken rim buys the shuriken "
                       f"({left} left) and the shop reloads; the katana rim then saves wepid 1 again"
                       if bought_now else ", which the shop keeps")
                    + f"; the run ends as level {5 * block + 1} loads.")
        luck = (f" Seed {sess['seed']}: from the lower seeds a cannon or moving piece of the block "
                f"draws differently and its runs miss." if sess["seed"] != 1 else "")
        sess["comment"] = (
            f"Block {block} after a program start with the store that {before} ends with: the start "
            f"scene goes straight to level {5 * block - 4}, each level is won with its checked base "
            f"katana run{' (the rate prompt after level 21 is declined)' if block == 5 else ''}"
            f"{' (the rate prompt after level 43 is accepted)' if block == 9 else ''}, and {what}{luck} "
            f"Composed and checked by tools/full_game.py.")
    if args.write:
        write(EXAMPLE, script, args.sim)
        kept = set()
        for block, sess, *_ in sessions:
            write(os.path.join(EXAMPLE, f"block{block:02d}"), sess, args.sim)
            kept |= {f"block{block:02d}.json", f"block{block:02d}.out"}
        if os.path.isdir(EXAMPLE):
            for name in os.listdir(EXAMPLE):
                if name not in kept:  # a block now played in the one run, or no longer complete
                    os.remove(os.path.join(EXAMPLE, name))

    print("block end | points saved | after the shop | played")
    for b, e, l, how in rows:
        print(f"{5 * b:9d} | {e:12d} | {l:14d} | {how}")
    if stop:
        print(f"one run stopped: {stop}")
    if args.each_block:
        # Points only add up, so a block earns the same from any balance: this measures the
        # blocks past a gap in the runs too.
        print("block end | earned on its own")
        for block in range(1, 11):
            first = 5 * block - 4
            if any(katana_run(lv) is None for lv in range(first, first + 5)):
                print(f"{5 * block:9d} | -")
                continue
            try:
                sess, _ = session(args.sim, block, {"begin": 1, "level": first, "wepid": 1, "points": 0}, True)
                _, lines = run(args.sim, sess)
                end = [l["save"] for l in lines if "save" in l and l["save"].get("level") == first + 5]
                print(f"{5 * block:9d} | {end[0]['points'] if end else '?'}" +
                      (f" (seed {sess['seed']})" if sess["seed"] != 1 else ""))
            except Failure as e:
                print(f"{5 * block:9d} | not won: {e}")
    if lost:
        print(f"full game: {lost}", file=sys.stderr)
        return 1
    if last < 10:
        print(f"blocks {last + 1} to 10: not every level has a {'committed ' if args.committed else ''}katana run yet")
    return 0


if __name__ == "__main__":
    sys.exit(main())
