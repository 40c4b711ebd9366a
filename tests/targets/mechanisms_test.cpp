// Mechanisms on the game's templates: the cannon's shots, chain links, the chain whoosh
// and plates.

#include "platform/audio/audio.h"
#include "platform/graphics/sprite.h"
#include "platform/physics/hinge_joint.h"
#include "targets/mechanisms.h"
#include "targets_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace nk;
using namespace nk::test;
using nlohmann::json;

namespace {

// Game times of the cannon's shots, read from its blasts.
std::vector<double> shot_times(TestGame& game) {
    std::vector<double> out;
    // Each shot is read as one sound played on the object "Boom". The times are those of the
    // game's clock, so callers subtract the moment play went live.
    for (const GameEvent* e : game.recorder().of_kind("sound"))
        if (e->data["object"] == "Boom") out.push_back(e->time);
    return out;
}

// `rps` is a total, not a rate: with 3 and a period of 2, the first test sees shots at 2, 4 and 6
// seconds and then silence.
std::unique_ptr<TestGame> cannon_level(FixtureContent& fixture, int rps, float period) {
    return start_targets_level(fixture, json::array({placed("cannon", {6, -3}, "Cannon.god",
                                                            {{"Cannon.rps", rps}, {"Cannon.period", period}})}));
}

}  // namespace

TEST(CannonTest, FiresItsRpsFruitsAPeriodApartFromTheFirstLiveFrameAndNeverMore) {
    FixtureContent fixture;
    auto game = cannon_level(fixture, 3, 2.0f);
    GOD& god = god_of(*game);
    EXPECT_EQ(god.count, 3) << "its fruits are targets before they are fired";
    game->seconds(1.0);
    EXPECT_TRUE(shot_times(*game).empty()) << "nothing fires before play is live";
    god.allow = true;
    // Read before any live frame has run, so the first period is measured from the moment play is
    // allowed.
    const double live = game->engine().clock().time();
    // Ten seconds run well past the third shot at 6 s, so a fourth at 8 s would be caught.
    game->seconds(10.0);
    const auto shots = shot_times(*game);
    ASSERT_EQ(shots.size(), 3u);
    // Expected at 2, 4 and 6 s after going live. A shot can come only on a frame, hence the slack
    // of a frame and a half.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(shots[static_cast<std::size_t>(i)] - live, 2.0 * (i + 1), 1.5 / 60.0) << i;
    EXPECT_EQ(live_named(*game, "Cannon Fruit").size(), 3u);
    const auto states = states_on(*game, "Cannon");
    // The cannon enters its "Cannon" state once per shot, so its animation is counted as well as
    // its blasts.
    EXPECT_EQ(std::count(states.begin(), states.end(), "Cannon"), 3);
}

TEST(CannonTest, AShotDueDuringAHoldComesInTheFirstLiveFrameAndTheNextAPeriodLater) {
    FixtureContent fixture;
    auto game = cannon_level(fixture, 3, 2.0f);
    GOD& god = god_of(*game);
    god.allow = true;
    const double live = game->engine().clock().time();
    // One live second of a two-second period: the shot falls due one second into the hold that
    // follows.
    game->seconds(1.0);
    god.allow = false;  // the menu opens
    // The clock keeps running through the hold. By its end 7 s have passed since play went live,
    // enough for three periods, yet one shot alone is owed.
    game->seconds(6.0);
    EXPECT_TRUE(shot_times(*game).empty());
    god.allow = true;
    const double back = game->engine().clock().time();
    game->frames(1);
    // Just over one period, so the second shot fits in and a third, a further 2 s on, does not.
    game->seconds(2.05);
    const auto shots = shot_times(*game);
    ASSERT_EQ(shots.size(), 2u);
    // The tight tolerance pins the late shot to the very first live frame. The second is then
    // timed from this shot, not from the moment it was first due.
    EXPECT_NEAR(shots[0], back + 1.0 / 60.0, 1e-6);
    EXPECT_NEAR(shots[1] - shots[0], 2.0, 1.5 / 60.0);
    EXPECT_GT(shots[0] - live, 6.0);
}

TEST(CannonTest, EveryFruitLeavesTheMuzzleUpAndLeftWithDrawnSpeedsAndSpin) {
    FixtureContent fixture;
    // With a period of zero the forty shots are spread over forty frames instead of leaving
    // together, which lets the loop look at each fruit as it appears.
    auto game = cannon_level(fixture, 40, 0.0f);  // a shot every live frame
    god_of(*game).allow = true;
    std::set<int> across, up, spins;
    Object* muzzle = game->find("Muzzle");
    for (int i = 0; i < 40; ++i) {
        game->frames(1);
        auto fruits = live_named(*game, "Cannon Fruit");
        ASSERT_EQ(fruits.size(), static_cast<std::size_t>(i + 1));
        // The newest copy, placed this frame and not moved yet by a step of its own.
        Object* copy = fruits.back();
        // The moving body sits on the copy's first child, not on the copy itself, so velocity,
        // spin and the "Fruit" tag are read there.
        Body* b = copy->children().front()->get<Body>();
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(copy->children().front()->tag, "Fruit");
        EXPECT_NEAR(copy->z(), muzzle->z() + 21.0f, 1e-5);
        // The cast drops any fraction toward zero, so the sets hold whole speeds that can be
        // counted.
        across.insert(static_cast<int>(b->velocity().x));
        up.insert(static_cast<int>(b->velocity().y));
        spins.insert(static_cast<int>(b->angular_velocity()));
    }
    for (int a : across) EXPECT_TRUE(a >= -7 && a <= -5) << a;
    for (int v : up) EXPECT_TRUE(v >= 13 && v <= 16) << v;
    for (int s : spins) EXPECT_TRUE(s >= 400 && s <= 499) << s;
    // Forty draws must turn up each whole value: -7, -6 and -5 across, and 13 to 16 up. A speed
    // stuck at one value would pass the range checks above but fail here.
    EXPECT_EQ(across.size(), 3u);
    EXPECT_EQ(up.size(), 4u);
    // Forty draws from a hundred possible spins will repeat some, so the test asks for variety and
    // not for forty different values.
    EXPECT_GT(spins.size(), 20u);
    EXPECT_EQ(live_named(*game, "Cannon Fruit").size(), 40u);
}

TEST(ChainTest, AWeaponBreaksALinkLooseWithALoudClangAndTheGroundThudsOncePerRest) {
    FixtureContent fixture;
    auto game = start_targets_level(fixture, json::array({ground_object(), placed("hanging_chain", {0, -1})}));
    game->frames(5);
    Object* link = game->find("Link 3");
    ASSERT_NE(link->get<HingeJoint>(), nullptr);
    // The chain may already have sounded while settling, so later counts are compared with this
    // one. Both clips are added up because a clang may use either.
    const int rattles = plays_of(*game, "chain") + plays_of(*game, "clink");
    Body* shuriken = throw_weapon(*game, "shuriken", {-1.5f, link->position().y}, {15.0f, 0.0f});
    // At 15 units a second the shuriken covers the 1.5 units to the chain in about six frames. The
    // loop ends as soon as the joint is gone, before the link has fallen far.
    for (int i = 0; i < 10 && link->get<HingeJoint>(); ++i) game->frames(1);
    game->engine().destroy(&shuriken->object());  // it would rattle on among the links
    EXPECT_EQ(link->get<HingeJoint>(), nullptr);
    EXPECT_NE(game->find("Link 2")->get<HingeJoint>(), nullptr) << "the links above hold";
    EXPECT_FLOAT_EQ(link->get<SoundSource>()->volume, 0.5f);
    // Exactly one more sound: the blow is heard once, however many frames the contact took.
    EXPECT_EQ(plays_of(*game, "chain") + plays_of(*game, "clink"), rattles + 1);
    // The loose links fall to the ground (top at -4) and bounce: the lowest thuds softly, once.
    Object* last = game->find("Link 5");
    // Marks the end of the sounds so far, so the loop below counts those of the fall alone.
    const int before = static_cast<int>(game->recorder().of_kind("sound").size());
    // Long enough to land and bounce, yet shorter than the one and a half seconds a link rests
    // between thuds.
    game->seconds(1.2);
    int thuds = 0;
    const auto sounds = game->recorder().of_kind("sound");
    for (std::size_t i = static_cast<std::size_t>(before); i < sounds.size(); ++i)
        thuds += sounds[i]->data["object"] == "Link 5";
    EXPECT_EQ(thuds, 1);
    EXPECT_FLOAT_EQ(last->get<SoundSource>()->volume, 0.15f);
    EXPECT_LT(last->position().y, -3.5f);
}

TEST(ChainTest, ALinkOnTheGroundThudsAtMostOnceInOneAndAHalfSeconds) {
    FixtureContent fixture;
    auto game = start_targets_level(fixture, json::array({ground_object(), placed("hanging_chain", {0, 0})}));
    Chain* chain = game->get<Chain>("Link 1");
    Object* link = &chain->object();
    // Removing this link's joint frees it from above. The next link's joint has to go too, or the
    // rest of the chain would still hang on it.
    game->engine().destroy(link->get<HingeJoint>());
    game->engine().destroy(game->find("Link 2")->get<HingeJoint>());  // alone, so nothing pulls it
    auto thuds = [&] {
        const auto sounds = game->recorder().of_kind("sound");
        return std::count_if(sounds.begin(), sounds.end(),
                             [](const GameEvent* e) { return e->data["object"] == "Link 1"; });
    };
    // Tossed up from the ground, it lands again within half a second.
    auto bounce = [&] {
        link->get<Body>()->set_velocity({0.0f, 3.0f});
        game->seconds(0.7);
    };
    link->set_position({3.0f, -3.7f});  // apart from the other links
    // Sent downward from just above the ground, so the first thud surely falls within the 0.3 s
    // that follow.
    link->get<Body>()->set_velocity({0.0f, -3.0f});
    game->seconds(0.3);
    EXPECT_EQ(thuds(), 1);
    bounce();  // lands about 0.9 s after the first thud
    // The second landing is inside the rest of one and a half seconds, so the count stays at one.
    // The third comes after it and is heard.
    EXPECT_EQ(thuds(), 1);
    bounce();  // and about 1.6 s after it
    EXPECT_EQ(thuds(), 2);
}

TEST(ChainTest, TheWhooshPlaysOneOfItsTwoClipsForChainsOnly) {
    FixtureContent fixture;
    auto game = start_targets_level(fixture, json::array({placed("hanging_chain", {0, 0})}));
    Object* area = game->find("Whoosh Area");
    auto whooshes = [&] { return plays_of(*game, "whoosh1") + plays_of(*game, "whoosh2"); };
    throw_weapon(*game, "shuriken", {-1.5f, area->position().y}, {15.0f, 0.0f});
    // Fifteen frames at 15 units a second carry the weapon 3.75 units, from 1.5 left of the chain
    // to beyond it, so silence means that it passed and was ignored.
    game->frames(15);
    EXPECT_EQ(whooshes(), 0);
    // The clip is drawn anew for each pass, so the link is sent through ten times to hear both.
    for (int i = 0; i < 10; ++i) {
        Object* link = game->find("Link 5");
        // Taken out of the chain's hierarchy and, on the first pass, off its joint, so nothing
        // holds it back. Later passes find no joint to remove.
        link->set_parent(nullptr);
        if (HingeJoint* j = link->get<HingeJoint>()) game->engine().destroy(j);
        // Each pass starts outside the area again, so it counts as a new entry and adds one
        // whoosh.
        link->set_position({-1.5f, area->position().y});
        // Without gravity the link flies level and crosses at the area's own height.
        link->get<Body>()->set_gravity_scale(0.0f);
        link->get<Body>()->set_velocity({15.0f, 0.0f});
        game->frames(15);
        EXPECT_EQ(whooshes(), i + 1);
    }
    EXPECT_GT(plays_of(*game, "whoosh1"), 0);
    EXPECT_GT(plays_of(*game, "whoosh2"), 0);
}

TEST(PlateTest, TheClangsVolumeAndClipFollowWhatTouchedIt) {
    struct Case {
        const char* plate_tag;
        const char* other_tag;
        float volume;
        bool weapon_clip;  // drawn from entries 0..n-3, else from 3..n-1
    };
    // Weapons give 0.25 on either tag. Wood is louder on a "Plate" (0.35) than on a "Gillotine"
    // (0.3), and tags with no rule of their own, such as "Fruit" and "Ex", fall to 0.15.
    const Case cases[] = {
        {"Plate", "Shuriken", 0.25f, true}, {"Plate", "Katana", 0.25f, true},     {"Gillotine", "SunGod", 0.25f, true},
        {"Gillotine", "Wood", 0.3f, false}, {"Gillotine", "Ground", 0.3f, false}, {"Gillotine", "Fruit", 0.15f, false},
        {"Plate", "Wood", 0.35f, false},    {"Plate", "Gillotine", 0.35f, false}, {"Plate", "Fruit", 0.15f, false},
        {"Plate", "Ex", 0.15f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.plate_tag) + " touched by " + c.other_tag);
        // A new game for each row, so no clang is still resting from the row before.
        FixtureContent fixture;
        // Five different clips, so a clip's name gives its index: weapons draw from 0 to 2,
        // everything else from 3 and 4.
        const json clips = {"clang", "clink", "coin", "tick", "tock"};
        auto game = start_targets_level(
            fixture, json::array({placed("plate", {0, 0}, "", {{"tag", c.plate_tag}, {"Plate.library", clips}})}));
        Plate* plate = game->get<Plate>("Plate");
        Object* other = game->engine().create_object("Other");
        other->tag = c.other_tag;
        // The contact is built by hand with nothing but the other object set, so the result
        // depends on the two tags and not on the speed of a collision.
        Contact contact;
        contact.other = other;
        plate->on_contact(contact);
        SoundSource* s = plate->object().get<SoundSource>();
        EXPECT_FLOAT_EQ(s->volume, c.volume);
        const auto& library = plate->library;
        const auto at = std::find(library.begin(), library.end(), s->clip) - library.begin();
        if (c.weapon_clip)
            EXPECT_LT(at, 3);
        else
            EXPECT_GE(at, 3);
        EXPECT_EQ(game->sounds().size(), 1u);
    }
}

TEST(PlateTest, AShurikenStrikeClangsAndASecondTouchDuringTheRestOnlyChangesTheSound) {
    FixtureContent fixture;
    auto game = start_targets_level(fixture, json::array({placed("plate", {0, 0})}));
    Plate* plate = game->get<Plate>("Plate");
    SoundSource* s = plate->object().get<SoundSource>();
    throw_weapon(*game, "shuriken", {0.0f, 1.5f}, {0.0f, -12.0f});
    // The shuriken needs about eight frames for 1.5 units at 12 a second. Stopping at the first
    // sound fixes the start of the rest that is timed below.
    for (int i = 0; i < 15 && game->sounds().empty(); ++i) game->frames(1);
    ASSERT_EQ(game->sounds().size(), 1u);
    EXPECT_FLOAT_EQ(s->volume, 0.25f);
    game->frames(3);  // 0.05 s later, wood knocks on it
    Object* wood = game->engine().create_object("Wood");
    wood->tag = "Wood";
    Contact contact;
    contact.other = wood;
    plate->on_contact(contact);
    // Volume is set on each touch, even when the rest keeps the plate from sounding.
    EXPECT_FLOAT_EQ(s->volume, 0.35f);
    game->frames(2);
    EXPECT_EQ(game->sounds().size(), 1u) << "the clang is resting";
    // About 0.23 s have now passed since the clang, and the rest is over: the same contact sounds
    // again.
    game->seconds(0.15);
    plate->on_contact(contact);
    EXPECT_EQ(game->sounds().size(), 2u);
}

TEST(RangerTest, FruitOrACannonSetsItOffWithTwoSoundsAndItsAnimation) {
    for (const char* tag : {"Fruit", "Cannon", "Katana", "Untagged"}) {
        SCOPED_TRACE(tag);
        const bool reacts = std::string(tag) == "Fruit" || std::string(tag) == "Cannon";
        FixtureContent fixture;
        // The animator needs a state called "Ranger(V)" to enter, so this small set of animations
        // is written before the level starts.
        fixture.file("animations/ranger_probe.json",
                     R"j({"states": {"Idle": {"duration": 1}, "Ranger(V)": {"duration": 0.5}}})j");
        // `boom` names the second object by its id, so the two sounds come from two different
        // sources.
        json ranger = {{"name", "Ranger"},
                       {"components",
                        {{{"type", "RangerV"}, {"library", {"clang", "clink", "coin"}}, {"boom", "boom"}},
                         {{"type", "SoundSource"}},
                         {{"type", "Animator"}, {"animations", "ranger_probe"}}}}};
        json boom = {{"id", "boom"}, {"name", "Boom"}, {"components", {{{"type", "SoundSource"}}}}};
        auto game = start_targets_level(fixture, json::array({ranger, boom}));
        Object* other = game->engine().create_object("Other");
        other->tag = tag;
        Contact contact;
        contact.other = other;
        game->get<RangerV>("Ranger")->on_contact(contact);
        game->frames(1);
        // Sounds are sorted by the object that played them: the ranger's own, and those of "Boom".
        std::vector<std::string> own, booms;
        for (const GameEvent* e : game->recorder().of_kind("sound"))
            (e->data["object"] == "Boom" ? booms : own).push_back(e->data["clip"]);
        if (reacts) {
            ASSERT_EQ(own.size(), 1u);
            // The ranger draws from the entries before the last, here "clang" or "clink". The last
            // one, "coin", is kept for the other source.
            EXPECT_TRUE(own[0] == "clang" || own[0] == "clink") << own[0];
            EXPECT_EQ(booms, std::vector<std::string>{"coin"});
            EXPECT_EQ(states_on(*game, "Ranger"), std::vector<std::string>{"Ranger(V)"});
        } else {
            EXPECT_TRUE(own.empty() && booms.empty());
            EXPECT_TRUE(states_on(*game, "Ranger").empty());
        }
    }
}

TEST(BarrierTest, ItsSecondPartGoesBehindEverythingInTheDefaultLayer) {
    FixtureContent fixture;
    // The part starts in another layer and with a positive order, so both values checked below
    // must have been changed by the barrier.
    json barrier = {
        {"name", "Barrier"},
        {"components", {{{"type", "Barreer"}, {"Barreer1", "part"}}}},
        {"children",
         {{{"id", "part"},
           {"name", "Part"},
           {"components", {{{"type", "Sprite"}, {"art", "barrier"}, {"layer", "Katana"}, {"order", 4}}}}}}}};
    auto game = start_targets_level(fixture, json::array({barrier}));
    const Sprite* s = game->get<Sprite>("Part");
    EXPECT_EQ(s->layer, "Default");
    EXPECT_EQ(s->order, -10);
}
