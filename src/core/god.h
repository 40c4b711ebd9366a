#pragma once

#include "platform/engine.h"

namespace nk {

class Button;
struct RunState;
class Menu;
class Text;

// The level manager: counts weapons, targets, tries and points, says whether play is
// live, and runs the sequences that end a level and pick the next scene. Every level
// scene holds one; so do the start scene, the shop and the ending screen.
//
// Its counters are content fields, read by traces and scenes; other classes change them
// only through the methods below, which say what happened.
class GOD : public Behaviour {
public:
    Ref<Menu> mnu;
    Ref<Object> rewardd;  // the level reward; reached by name (RewardText)
    Ref<Button> btn1;
    Ref<Object> blackin;  // closing curtain
    Ref<Object> blackqout;  // opening curtain
    Ref<Object> rateusobj;  // rate prompt panel
    Ref<Text> katanacount;  // may be empty
    Ref<Text> vpoints;
    Ref<Text> lives;  // may be empty
    bool allow = false;
    bool plyagain = true;
    bool rateus = false;

private:
    bool upallow = true;
    bool downallow = true;
    bool newperm = true;
    bool stopit = true;

public:
    int strivetemp = 0;  // failed tries in the block when the level started
    int refpoint = 0;
    int temppoint = 0;
    int points = 0;
    int count = 0;
    int knifecount = 0;
    float endlag = 0.0f;

private:
    float uptime = 0.0f;
    float downtime = 0.0f;

public:
    void start() override;
    void update() override;

    void Goal();
    void Knife();
    void Runout();
    void Replay();
    void ReplayOut();
    void No();
    void Gostraight();
    void Delete();

    // Why a try failed, told on the closing curtain. The first reason given in a scene is
    // the one told: a bystander knocked over by a weapon that then runs out is a bystander.
    enum class Failure { None, Bystander, Weapons, Time, GaveUp };
    void failed_by(Failure why) {
        if (failure == Failure::None) failure = why;
    }
    Failure failure_reason() const { return failure; }

    // Play is live while `allow` is set: the overlay, the tutorial and the buttons hold
    // it while they are up and release it when they go.
    void hold_play() { allow = false; }
    void release_play() { allow = true; }
    // A target of the level has appeared (a fruit, a paper, a bystander's retry, a
    // cannon's shots); the level is won once as many are done.
    void add_targets(int n = 1) { count += n; }
    // A target is done and earned `won` points for the block.
    void target_done(int won);
    // The level bonus goes straight onto the balance, shown at once.
    void add_bonus(int amount);
    // A purchase: the balance counts down to what is left.
    void spend(int price) { points -= price; }
    // The rate prompt has been answered: the win it held goes on.
    void rating_answered();
    // Saves the balance as the stored points. The balance already holds the block's
    // unsaved points (added when the level started), so they count as saved from here on
    // and must not be added a second time by the next level. Does not save the store.
    void bank_points();

    static void describe(Describer<GOD>& d);

private:
    // The tries and points of the block live in the run, not in a level's GOD.
    RunState& run();
    void Uppoints();
    void Downpoints();
    Sequence New();
    Sequence Playagain();
    Sequence Ending();
    Sequence Replay2();
    bool show_rate_prompt();
    // Writes the reason, and what the failure does to the block, on the closing curtain.
    void tell_failure();

    Failure failure = Failure::None;
};

}  // namespace nk
