#include "core/god.h"

#include "core/overlay.h"
#include "core/progress_rules.h"
#include "core/run_state.h"
#include "core/scene_calls.h"
#include "platform/graphics/sprite.h"
#include "platform/input/button.h"
#include "platform/settings.h"

#include <string>

namespace nk {

void GOD::describe(Describer<GOD>& d) {
    d.field("mnu", &GOD::mnu)
        .field("rewardd", &GOD::rewardd)
        .field("btn1", &GOD::btn1)
        .field("blackin", &GOD::blackin)
        .field("blackqout", &GOD::blackqout)
        .field("rateusobj", &GOD::rateusobj)
        .field("katanacount", &GOD::katanacount)
        .field("vpoints", &GOD::vpoints)
        .field("lives", &GOD::lives)
        .field("allow", &GOD::allow)
        .field("plyagain", &GOD::plyagain)
        .field("rateus", &GOD::rateus)
        .field("strivetemp", &GOD::strivetemp)
        .field("refpoint", &GOD::refpoint)
        .field("temppoint", &GOD::temppoint)
        .field("points", &GOD::points)
        .field("count", &GOD::count)
        .field("knifecount", &GOD::knifecount)
        .field("endlag", &GOD::endlag)
        .method("Goal", &GOD::Goal)
        .method("Knife", &GOD::Knife)
        .method("Runout", &GOD::Runout)
        .method("Replay", &GOD::Replay)
        .method("ReplayOut", &GOD::ReplayOut)
        .method("No", &GOD::No)
        .method("Gostraight", &GOD::Gostraight)
        .method("Delete", &GOD::Delete);
}

RunState& GOD::run() { return run_state(engine()); }

void GOD::start() {
    Engine& e = engine();
    Settings& s = e.settings();
    const int n = e.scene_number();
    if (first_of_block(n)) run().antishop = false;
    if (s.get(keys::kLevel) == 0) {
        run().strivecounter = 0;
        run().temp2point = 0;
        s.set(keys::kPoints, 0);
        s.save();
    }
    if (e.scene_name() == "1" && s.get(keys::kLevel) == 1) {
        run().strivecounter = 0;
        run().temp2point = 0;
        if (give_first_level_gift(s)) s.save();
    }
    strivetemp = run().strivecounter;
    // The balance is shown in tens; a stray remainder rounds up to the next ten.
    long long p = static_cast<long long>(s.get(keys::kPoints)) + run().temp2point;
    if (p % 10 != 0) p = p - p % 10 + 10;
    points = refpoint = clamp_to_int(p);
    show_text(vpoints, std::to_string(refpoint));
    show_text(katanacount, std::to_string(knifecount));
    set_active(blackqout, true);
    show_text(lives, std::to_string(kTriesPerBlock - strivetemp));
    if (asks_for_rating(n) && !s.has(keys::kRated)) rateus = true;
}

void GOD::bank_points() {
    engine().settings().set(keys::kPoints, points);
    run().temp2point = 0;
}

// ---- the points counter ----

void GOD::update() {
    const long long target = static_cast<long long>(points) + temppoint;
    if (refpoint < target) {
        Uppoints();
        color_text(vpoints, rgba255(49, 154, 102, 255));
        show_text(vpoints, std::to_string(refpoint));
    } else if (refpoint > target) {
        Downpoints();
        color_text(vpoints, rgba255(253, 73, 102, 255));
        show_text(vpoints, std::to_string(refpoint));
    } else {
        color_text(vpoints, rgba255(251, 94, 94, 255));
    }
}

namespace {
// The pacing gate of a counter run: it steps once `elapsed` seconds reach
// `unit - distance_base`, where `unit` is 1 or -1 only for a value of exactly 1 or -1.
// In play the threshold is zero or below, so every frame steps; only a count that ends
// at 1 (or starts down from 1) waits out a second.
int unit_of(long long v) { return v == 1 ? 1 : v == -1 ? -1 : 0; }
}  // namespace

void GOD::Uppoints() {
    const float now = static_cast<float>(engine().clock().time());
    if (upallow) {
        uptime = now;
        upallow = false;
    }
    const long long target = static_cast<long long>(points) + temppoint;
    if (now - uptime < static_cast<float>(unit_of(target) - static_cast<long long>(refpoint))) return;
    // Measured from the balance, not the target: won points count up one a frame.
    long long d = static_cast<long long>(points) - refpoint;
    long long r = refpoint;
    if (d >= 50) {
        r += 10;
        d = static_cast<long long>(points) - r;
    }
    r += d >= 10 ? 5 : 1;
    refpoint = clamp_to_int(r);
    upallow = true;
}

void GOD::Downpoints() {
    const float now = static_cast<float>(engine().clock().time());
    if (downallow) {
        downtime = now;
        downallow = false;
    }
    const long long target = static_cast<long long>(points) + temppoint;
    if (now - downtime < static_cast<float>(unit_of(refpoint) - target)) return;
    long long d = static_cast<long long>(refpoint) - points;
    long long r = refpoint;
    if (d >= 50) {
        r -= 10;
        d = r - points;
    }
    r -= d >= 10 ? 5 : 1;
    refpoint = clamp_to_int(r);
    if (refpoint == target) downallow = true;
}

// ---- reports from the level ----

void GOD::target_done(int won) {
    temppoint += won;
    Goal();
}

void GOD::add_bonus(int amount) {
    refpoint = clamp_to_int(static_cast<long long>(refpoint) + amount);
    points = clamp_to_int(static_cast<long long>(points) + amount);
    // The counter writes its text only while it counts; with nothing to count the jump
    // would not show until the first cut.
    show_text(vpoints, std::to_string(refpoint));
}

void GOD::rating_answered() {
    rateus = false;
    Runout();
}

void GOD::Goal() {
    count -= 1;
    if (count <= 0) {
        allow = false;
        start_sequence(New());
    }
}

void GOD::Knife() {
    knifecount -= 1;
    show_text(katanacount, std::to_string(knifecount));
    if (knifecount <= 0) start_sequence(Ending());
}

void GOD::Runout() {
    allow = false;
    start_sequence(New());
}

}  // namespace nk
