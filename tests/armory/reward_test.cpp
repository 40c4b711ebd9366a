/*
 * Runs the end-of-level reward and the shop's cash effects in small scenes built here, stepping
 * time by hand. The reward tests set the number of weapons left, call RewardText directly, then
 * look at which text became active and which sound was played. Delays are pinned by checking just
 * before and just after the expected moment. The cash test follows one object through a scene
 * reload and then switches on two others.
 */
#include "armory/reward.h"
#include "armory/shop_scene.h"
#include "core/god.h"

#include <gtest/gtest.h>

using namespace nk;
using namespace nk::test;
using nlohmann::json;

namespace {

json reward_scene() {
    json texts = json::array(),
         objects = {camera(), obj("GOD", {comp("GOD", {{"count", 1}, {"knifecount", 3}})}),
                    obj("Finale", {source("final")}),
                    obj("Cheers",
                        {comp("auButton",
                              {{"celebrary", {"cheer0", "cheer1", "cheer2", "cheer3", "cheer4", "cheer5", "cheer6"}}}),
                         source("cheer0")})};
    for (int i = 0; i < 13; ++i) {
        const std::string name = "Text " + std::to_string(i);
        objects.push_back(obj(name, json::array(), false));
        texts.push_back(name);
    }
    // This copies texts, so the loop above must have filled it first. Position i in variations is
    // then "Text i", which lets shown_text report an index.
    objects.push_back(obj("Reward", {comp("Rewardd", {{"god", "GOD"},
                                                      {"final", "Finale"},
                                                      {"vmax", 3},
                                                      {"vmid", 1},
                                                      {"variations", texts},
                                                      {"aubutton", "Cheers"}})}));
    return {{"objects", objects}};
}

// Which reward text is shown, -1 for none, -2 for more than one.
int shown_text(TestGame& game) {
    // With Text 4 and Text 7 both active, shown goes from -1 to 4 to -2, and stays -2 for further
    // ones.
    int shown = -1;
    for (int i = 0; i < 13; ++i)
        if (active(game, "Text " + std::to_string(i))) shown = shown == -1 ? i : -2;
    return shown;
}

}  // namespace

TEST(RewarddTest, WeaponsLeftPickTheBandOfTextAndCheer) {
    struct Band {
        int knives;
        int text_from, text_to;  // inclusive
        int cheer_from, cheer_to;  // inclusive, with 7 cheers
    };
    // With vmax 3 and vmid 1, the rows test both edges of each step: 3 and more, 2 down to 1, and
    // 0. Cheer ranges overlap, so cheer 3 fits the upper two bands.
    const Band bands[] = {{5, 0, 2, 0, 3}, {3, 0, 2, 0, 3}, {2, 3, 8, 3, 5}, {1, 3, 8, 3, 5}, {0, 9, 12, 4, 6}};
    for (const Band& b : bands) {
        SCOPED_TRACE(b.knives);
        std::set<int> texts, cheers;
        // The sets are sorted, so their first and last elements are the lowest and highest picks.
        // Forty seeds give enough draws to reach both ends of a band, and a pick outside it, or a
        // -1 or -2, would shift an end.
        for (std::uint64_t seed = 1; seed <= 40; ++seed) {
            FixtureContent fixture;
            TestGame game(screen_content(fixture, {{"7", reward_scene()}}), {{"level", 6}});
            game.engine().random().set_seed(seed);
            game.start(7);
            game.frames(1);
            // Replaces the scene's 3 before RewardText runs, so one scene serves all bands.
            game.get<GOD>("GOD")->knifecount = b.knives;
            game.get<Rewardd>("Reward")->RewardText();
            game.seconds(0.48);
            ASSERT_EQ(shown_text(game), -1);
            game.seconds(0.05);
            const int text = shown_text(game);
            const Lines sounds = sounds_of(game);
            ASSERT_EQ(sounds.size(), 1u);
            ASSERT_EQ(sounds[0].rfind("Cheers:cheer", 0), 0u) << sounds[0];
            texts.insert(text);
            // The last character is the cheer's index, "Cheers:cheer5" giving 5, which works while
            // the names end in a single digit.
            cheers.insert(sounds[0].back() - '0');
        }
        EXPECT_EQ(*texts.begin(), b.text_from);
        EXPECT_EQ(*texts.rbegin(), b.text_to);
        EXPECT_EQ(*cheers.begin(), b.cheer_from);
        EXPECT_EQ(*cheers.rbegin(), b.cheer_to);
    }
}

TEST(RewarddTest, TopRatingOfTheLastLevelPlaysTheFinaleInsteadOfACheer) {
    FixtureContent fixture;
    TestGame game(screen_content(fixture, {{"50", reward_scene()}}), {{"level", 46}});
    game.start(50);
    game.frames(1);
    game.get<Rewardd>("Reward")->RewardText();
    // By 0.72 s a normal cheer would have sounded, as the test above hears it by 0.53 s. The
    // finale starts between 0.72 and 0.77 s.
    game.seconds(0.72);
    EXPECT_EQ(sounds_of(game), Lines{});
    EXPECT_GE(shown_text(game), 0);
    EXPECT_LE(shown_text(game), 2);
    game.seconds(0.05);
    EXPECT_EQ(sounds_of(game), (Lines{"Finale:final"}));
}

TEST(CashTest, EffectOutlivesAReloadAndAnotherOfItsClassShowsNothing) {
    FixtureContent fixture;
    json scene = {{"objects",
                   {camera(), obj("Cash", {comp("Cash")}, false), obj("Other Cash", {comp("Cash")}, false),
                    obj("Cash One", {comp("Cash1")}, false)}}};
    TestGame game(screen_content(fixture, {{"Armor Shop", scene}}), {{"level", 11}});
    game.start("Armor Shop");
    game.frames(1);
    Object* first = game.find("Cash");
    first->set_active(true);
    game.seconds(0.5);
    game.engine().load_scene(kShopScene);
    game.frames(1);
    EXPECT_TRUE(first->active());  // the same object, through the reload
    EXPECT_EQ(game.find("Cash"), first);
    game.seconds(0.4);
    EXPECT_TRUE(first->active());
    game.seconds(0.15);
    // About 1.05 s have passed since the start but only about 0.55 s since the reload, so a timer
    // restarted by the reload would still show it.
    EXPECT_FALSE(first->active());  // 1 s after its start, counted across the reload

    // A second cash object of the class removes itself while the first exists; another class shows.
    Object* second = game.find("Other Cash");
    // No frame runs before the checks, so the removal has to happen within set_active itself. The
    // first object is switched off by now, but its existence is enough.
    second->set_active(true);
    EXPECT_FALSE(second->active());
    EXPECT_TRUE(second->pending_destroy());
    Object* other_class = game.find("Cash One");
    other_class->set_active(true);
    game.frames(1);
    EXPECT_TRUE(other_class->active());
    game.seconds(1.3);
    EXPECT_FALSE(other_class->active());
}
