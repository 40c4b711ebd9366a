/*
 * Checks the shop from the player's side: leaving it, choosing or buying a weapon kind, the
 * padlocks, the cursor and the sign that leads in. Each test opens a scene with a chosen store,
 * presses a button or taps an object, then compares the settings, the level manager's balance and
 * the recorded sounds, animation states and scene loads. Much of the behaviour is timed, so the
 * waits are picked to fall just before and just after the moment in question. The list of loads
 * already holds the opening of the shop, which is why one load means that nobody has left yet.
 */
#include "armory/shop.h"
#include "armory/shop_scene.h"
#include "core/god.h"
#include "platform/animation/animator.h"

#include <gtest/gtest.h>

using namespace nk;
using namespace nk::test;
using nlohmann::json;

namespace {

// Looks the manager up at each call, so after a scene load it gives the one present then. The
// scene must hold one, since the result is dereferenced unchecked.
GOD& god(TestGame& game) { return *game.engine().find_first<GOD>(); }

// Keeps the order of play and drops the object's name: "Shuriken Lock:deny0" becomes "deny0". The
// colon is part of the match, so an object whose name merely begins the same way is not counted.
Lines sounds_from(TestGame& game, const std::string& object) {
    Lines out;
    for (const std::string& s : sounds_of(game))
        if (s.rfind(object + ":", 0) == 0) out.push_back(s.substr(object.size() + 1));
    return out;
}

// An index past the end gives false, so a sound that never came fails the expectation instead of
// reading out of range.
bool has_prefix(const Lines& lines, std::size_t i, const std::string& prefix) {
    return i < lines.size() && lines[i].rfind(prefix, 0) == 0;
}

}  // namespace

// The weapon number is the kind's first number plus the highest owned key less one, with first
// numbers 1, 4 and 8. So s3 gives 4 + 2 = 6 and g5 gives 8 + 4 = 12. The shuriken and sun-god
// count only with their base key, s1 or g1.
TEST(BackTest, SavesTheBestOwnedWeaponOverAllKinds) {
    struct Case {
        std::map<std::string, int> keys;
        int wepid;
    };
    const Case cases[] = {
        {{}, 1},
        {{{"k2", 1}}, 2},
        {{{"k3", 1}}, 3},  // a higher key counts without the lower one
        {{{"s1", 1}, {"k2", 1}, {"k3", 1}}, 4},  // a shuriken base beats a full katana
        {{{"s1", 1}, {"s3", 1}}, 6},
        {{{"g1", 1}}, 8},
        {{{"g1", 1}, {"s1", 1}, {"s2", 1}, {"s3", 1}, {"s4", 1}, {"k3", 1}}, 8},  // sun-god beats both
        {{{"g1", 1}, {"g5", 1}, {"s1", 1}}, 12},
        {{{"s2", 1}, {"s4", 1}}, 1},  // upgrades of a kind never bought do not count
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wepid);
        FixtureContent fixture;
        auto store = c.keys;
        // Starts from the plain katana, so any other expected number must have been written by the
        // press.
        store["wepid"] = 1;
        auto game = open_shop(fixture, store);
        game->get<Back>("Back Button")->ButtonActive();
        EXPECT_EQ(game->settings().get("wepid"), c.wepid);
    }
}

TEST(BackTest, LeavesForTheSavedLevelWithThePointsSaved) {
    FixtureContent fixture;
    auto game = open_shop(fixture, {{"points", 230}, {"level", 11}});
    // Differs from the stored 230, so the 180 read back below can only come from the manager's
    // balance.
    god(*game).points = 180;  // as if something was bought here
    Back& back = *game->get<Back>("Back Button");
    back.ButtonActive();
    back.ButtonActive();  // one press per visit
    EXPECT_EQ(states_of(*game), (Lines{"Back Button:Back"}));
    EXPECT_EQ(sounds_of(*game), (Lines{"Back Button:click"}));
    // The waits add up from the press: the curtain comes on between 0.13 and 0.18 s, and the level
    // loads between 0.98 and 1.03 s.
    game->seconds(0.13);
    EXPECT_FALSE(active(*game, "Blackin"));
    game->seconds(0.05);
    EXPECT_TRUE(active(*game, "Blackin"));
    game->seconds(0.8);
    EXPECT_EQ(game->loads().size(), 1u);
    game->seconds(0.05);
    ASSERT_EQ(game->loads().size(), 2u);
    EXPECT_EQ(game->loads().back().first, 11);
    EXPECT_EQ(game->settings().get("points"), 180);
    const auto saves = game->recorder().of_kind("save");
    ASSERT_FALSE(saves.empty());
    EXPECT_EQ(saves.back()->data["points"], 180);
    EXPECT_EQ(sounds_of(*game).size(), 1u);
}

// Going back to the saved level would open the shop again here, so the episodes screen is loaded
// in its place.
TEST(BackTest, SavedLevelOfTheShopItselfLeadsToTheEpisodes) {
    FixtureContent fixture;
    auto game = open_shop(fixture, {{"points", 40}, {"level", kShopScene}});
    game->get<Back>("Back Button")->ButtonActive();
    game->seconds(1.05);
    EXPECT_EQ(game->loads().back(), (std::pair<int, std::string>{kEpisodesScene, "Episodes"}));
}

TEST(BackTest, LeavingBanksTheBlocksUnsavedPointsOnce) {
    // From the ending screen the shop opens with the last block's points still unsaved.
    FixtureContent fixture;
    // Scene 46 gets a level manager of its own, so points added a second time would show after the
    // return to it.
    auto content = screen_content(
        fixture, {{"Armor Shop", shop_scene()}, {"46", {{"objects", {camera(), obj("GOD", {comp("GOD")})}}}}});
    TestGame game(content, {{"level", 46}, {"points", 100}});
    // Must be set before the shop starts, because opening it is what adds these points: 100 + 30 =
    // 130.
    game.run().temp2point = 30;
    game.start("Armor Shop");
    game.frames(1);
    EXPECT_EQ(god(game).points, 130);
    game.get<Back>("Back Button")->ButtonActive();
    game.seconds(1.1);
    EXPECT_EQ(game.loads().back().first, 46);
    EXPECT_EQ(game.settings().get("points"), 130);
    EXPECT_EQ(god(game).points, 130);  // not 160: the block's points count once
}

// The owned sun-god makes 8 the best weapon overall, while the katana rim must give 2, its own
// best from k2.
TEST(RimTest, KatanaRimChoosesItsBestTierAndLeaves) {
    FixtureContent fixture;
    auto game = open_shop(fixture, {{"k2", 1}, {"wepid", 8}, {"g1", 1}});
    game->get<Rim>("Katana Rim")->ButtonActive();
    EXPECT_EQ(game->settings().get("wepid"), 2);
    EXPECT_EQ(states_of(*game), (Lines{"Katana Rim:Rim"}));
    Object* cursor = game->find("Cursor");
    EXPECT_FLOAT_EQ(cursor->position().x, -6.04f);
    EXPECT_FLOAT_EQ(cursor->position().y, -3.0f);
    // The scene puts the cursor at depth 2; a choice moves it to 0 as well as under the rim.
    EXPECT_EQ(cursor->z(), 0.0f);
    EXPECT_EQ(sounds_of(*game), (Lines{"Back Button:bt4"}));  // left by a choice, not by the button
    game->seconds(1.05);
    EXPECT_EQ(game->loads().back().first, 11);
    // A plain press of the back button would save 8 here, so this shows that leaving by a choice
    // keeps the chosen weapon.
    EXPECT_EQ(game->settings().get("wepid"), 2);
}

TEST(RimTest, ChoosingAnOwnedKindTakesItsBestTierAndSavesItOnLeaving) {
    FixtureContent fixture;
    // A higher tier owned without the one below it still counts.
    auto game = open_shop(fixture, {{"s1", 1}, {"s3", 1}, {"wepid", 1}});
    // Counted after the shop has opened, so that saves made during the start do not matter.
    const std::size_t saves = game->recorder().of_kind("save").size();
    game->get<Rim>("Shuriken Rim")->ButtonActive();
    EXPECT_EQ(game->settings().get("wepid"), 6);
    EXPECT_EQ(game->recorder().of_kind("save").size(), saves);  // not yet: the shop is still open
    game->seconds(1.05);
    const auto after = game->recorder().of_kind("save");
    ASSERT_EQ(after.size(), saves + 1);
    EXPECT_EQ(after.back()->data["wepid"], 6);
}

// Each icon follows its own key, with no regard to gaps: s3 and s4 light icons 2 and 3 while icon
// 1 stays off for want of s2. The badge follows the last tier alone, so s4 shows it and k2 does
// not.
TEST(RimTest, UpgradeIconsAndBadgeShowWhatIsOwned) {
    FixtureContent fixture;
    auto game = open_shop(fixture, {{"s1", 1}, {"s3", 1}, {"s4", 1}, {"k2", 1}});
    EXPECT_TRUE(active(*game, "K Icon 1"));
    EXPECT_FALSE(active(*game, "K Icon 2"));
    EXPECT_FALSE(active(*game, "K Badge"));
    EXPECT_FALSE(active(*game, "S Icon 1"));
    EXPECT_TRUE(active(*game, "S Icon 2"));
    EXPECT_TRUE(active(*game, "S Icon 3"));
    EXPECT_TRUE(active(*game, "S Badge"));
    EXPECT_FALSE(active(*game, "G Icon 1"));
}

TEST(RimTest, BuyingWithExactlyThePriceChoosesTheKindAndReloadsTheShop) {
    FixtureContent fixture;
    auto game = open_shop(fixture, {{"points", kShurikenPrice}});
    EXPECT_TRUE(active(*game, "Shuriken Lock"));
    game->get<Rim>("Shuriken Rim")->ButtonActive();
    EXPECT_EQ(god(*game).points, 0);
    EXPECT_TRUE(game->settings().has("s1"));
    EXPECT_EQ(game->settings().get("wepid"), 4);
    EXPECT_EQ(game->settings().get("points"), 0);  // the price is saved with the kind
    EXPECT_TRUE(active(*game, "Cash S"));
    EXPECT_FLOAT_EQ(game->find("Cursor")->position().x, 0.0f);
    EXPECT_EQ(sounds_of(*game), Lines{});

    // The reload under way has taken the back button's one press.
    game->seconds(0.2);
    game->get<Back>("Back Button")->ButtonActive();
    EXPECT_EQ(states_of(*game), (Lines{"Shuriken Rim:Rim"}));
    EXPECT_EQ(sounds_of(*game), Lines{});

    // With the 0.2 s above this makes 0.98 s since the purchase, just short of the reload; the
    // next wait carries it to 1.01 s.
    game->seconds(0.78);
    EXPECT_EQ(game->loads().size(), 1u);
    game->seconds(0.03);
    ASSERT_EQ(game->loads().size(), 2u);
    EXPECT_EQ(game->loads().back(), (std::pair<int, std::string>{kShopScene, "Armor Shop"}));
    game->frames(1);
    // The new scene's cursor was built at x 3, so finding it at 0 shows that the saved weapon 4
    // placed it.
    EXPECT_FLOAT_EQ(game->find("Cursor")->position().x, 0.0f);
    EXPECT_FALSE(active(*game, "Shuriken Lock"));  // the bought kind's button keeps its padlock off
    EXPECT_TRUE(active(*game, "S Ticket"));
    EXPECT_EQ(god(*game).points, 0);
}

TEST(RimTest, OnePointShortIsDeniedWithOneSoundPerHalfSecond) {
    FixtureContent fixture;
    // Ten short rather than one, because the start rounds a saved balance up to tens: 149 would
    // become 150 and buy the kind.
    auto game = open_shop(fixture, {{"points", kShurikenPrice - 10}});
    Rim& rim = *game->get<Rim>("Shuriken Rim");
    rim.ButtonActive();
    game->seconds(0.2);
    rim.ButtonActive();
    game->seconds(0.2);
    rim.ButtonActive();
    Lines denied = sounds_from(*game, "Shuriken Lock");
    ASSERT_EQ(denied.size(), 1u);
    // The rim has two deny sounds and either may be played, so both are accepted.
    EXPECT_TRUE(denied[0] == "deny0" || denied[0] == "deny1") << denied[0];
    EXPECT_EQ(states_of(*game).front(), "Shuriken Lock:Lock");
    EXPECT_FALSE(game->settings().has("s1"));
    EXPECT_EQ(god(*game).points, kShurikenPrice - 10);
    // The presses so far came at 0, 0.2 and 0.4 s and share one sound. This one comes at 0.55 s,
    // past the half second, and is heard again.
    game->seconds(0.15);
    rim.ButtonActive();
    EXPECT_EQ(sounds_from(*game, "Shuriken Lock").size(), 2u);
    game->seconds(2.0);
    EXPECT_EQ(game->loads().size(), 1u);  // a denied press stays in the shop
}

// The padlock's shake starts over with each denied press, even one that comes while it
// still shakes from the last.
TEST(RimTest, EachDeniedPressShakesThePadlockFromTheStart) {
    FixtureContent fixture;
    auto game = open_shop(fixture, {{"points", 0}});
    Rim& rim = *game->get<Rim>("Shuriken Rim");
    Animator& padlock = *game->get<Animator>("Shuriken Lock");
    for (int press = 0; press < 3; ++press) {
        rim.ButtonActive();
        EXPECT_EQ(padlock.current_state(), "Lock");
        EXPECT_FLOAT_EQ(padlock.normalized_time(), 0.0f) << "press " << press;
        // Lets the shake move on, so that a time of zero at the next press can only come from a
        // restart.
        game->seconds(0.05);
    }
    Lines shakes;
    for (const std::string& s : states_of(*game))
        if (s == "Shuriken Lock:Lock") shakes.push_back(s);
    EXPECT_EQ(shakes.size(), 3u);
}

TEST(LockTest, TapBuysLikeTheRimAndRestartsTheIdleRattle) {
    FixtureContent fixture;
    auto game = open_shop(fixture, {{"points", 0}});
    // Just short of the shortest idle wait of 10 s, so any rattle heard after the tap is the tap's
    // own.
    game->seconds(9.5);
    EXPECT_EQ(sounds_from(*game, "Shuriken Lock"), Lines{});  // the first idle rattle is 10 to 24 s away
    ASSERT_TRUE(game->session().tap("Shuriken Lock"));
    Lines after_tap = sounds_from(*game, "Shuriken Lock");
    ASSERT_EQ(after_tap.size(), 2u);
    EXPECT_TRUE(has_prefix(after_tap, 0, "rattle"));
    EXPECT_TRUE(has_prefix(after_tap, 1, "deny"));
    // The wait from the opening could have ended as early as 0.5 s after the tap. A fresh one
    // lasts at least 10 s, so 9.9 s must stay silent.
    game->seconds(9.9);
    EXPECT_EQ(sounds_from(*game, "Shuriken Lock").size(), 2u);  // the old wait was abandoned
    // Now 24.1 s after the tap, past the longest wait of 24 s, so one rattle is certain. A second
    // may fit in after two short waits, hence the check for at least three sounds.
    game->seconds(14.2);
    Lines later = sounds_from(*game, "Shuriken Lock");
    ASSERT_GE(later.size(), 3u);
    EXPECT_TRUE(has_prefix(later, 2, "rattle"));
}

TEST(LockTest, TapOnAnAffordableKindBuysIt) {
    FixtureContent fixture;
    auto game = open_shop(fixture, {{"points", 500}});
    // Goes through the lock's tap area rather than calling the rim, and must end in the same
    // purchase: 500 - 400 leaves 100.
    ASSERT_TRUE(game->session().tap("Sungod Lock"));
    EXPECT_TRUE(game->settings().has("g1"));
    EXPECT_EQ(game->settings().get("wepid"), 8);
    EXPECT_EQ(god(*game).points, 500 - kSungodPrice);
    EXPECT_TRUE(active(*game, "Cash G"));
}

// The pairs take both ends of each range: up to 3 is katana, 4 to 7 shuriken, 8 to 12 sun-god.
// Number 13 belongs to no kind, so the cursor keeps the x of 3 it has in the scene.
TEST(CursorTest, StartsUnderTheSavedWeaponsKind) {
    for (const auto& [wepid, x] : {std::pair{0, -6.04f}, std::pair{3, -6.04f}, std::pair{4, 0.0f}, std::pair{7, 0.0f},
                                   std::pair{8, 6.04f}, std::pair{12, 6.04f}, std::pair{13, 3.0f}}) {
        SCOPED_TRACE(wepid);
        FixtureContent fixture;
        auto game = open_shop(fixture, {{"wepid", wepid}});
        const Object* cursor = game->find("Cursor");
        EXPECT_FLOAT_EQ(cursor->position().x, x);
        EXPECT_FLOAT_EQ(cursor->position().y, -3.0f);
        EXPECT_FLOAT_EQ(cursor->z(), 2.0f);
    }
}

// The curtain is already on when the tap returns, and the shop has loaded 0.36 s later, much
// sooner than the one second it takes to leave the shop.
TEST(ArmoryTest, TapOpensTheShopAfterTheCurtain) {
    FixtureContent fixture;
    auto game = start_screen(fixture, "7",
                             {{"7",
                               {{"objects",
                                 {camera(), obj("Blackin", json::array(), false),
                                  obj("Shop Sign", {comp("Armory", {{"blackin", "Blackin"}}), animator(),
                                                    comp("TapArea", {{"size", {2, 2}}})})}}}}},
                             {{"level", 6}});
    game->session().tap("Shop Sign");
    EXPECT_EQ(states_of(*game), (Lines{"Shop Sign:Btn"}));
    EXPECT_TRUE(active(*game, "Blackin"));
    game->seconds(0.36);
    EXPECT_EQ(game->loads().back(), (std::pair<int, std::string>{kShopScene, "Armor Shop"}));
}
