/*
 * Checks the plus buttons that sell weapon tiers, together with the marks, tickets, badges and
 * hint markers that follow them, and a decoration tied to the last tier. The tests open the shop
 * with a chosen store, press a button and compare the saved keys and the balance with what is
 * shown. Mark n stands for key n + 1, so buying k2 lights "K Mark 1". What is shown comes about in
 * two ways, by a purchase during the visit or from the saved keys at the start, and both are
 * covered.
 */
#include "armory/shop_scene.h"
#include "armory/unlocks.h"
#include "core/god.h"
#include "platform/animation/animator.h"

#include <gtest/gtest.h>

using namespace nk;
using namespace nk::test;
using nlohmann::json;

namespace {

GOD& god(TestGame& game) { return *game.engine().find_first<GOD>(); }

// The assertion ends only this helper, not the calling test: a missing button is reported by name
// and never dereferenced, and the test then goes on to its own checks.
void press(TestGame& game, const std::string& button) {
    Plusbutton* b = game.get<Plusbutton>(button);
    ASSERT_NE(b, nullptr) << button;
    b->ButtonActive();
}

// A mark's part ("Lit", "Burst", ...) is named only within its mark.
bool part_on(TestGame& game, const std::string& mark, const std::string& part) {
    Object* m = game.find(mark);
    // A mark that is missing altogether counts as having the part off, so callers need no check of
    // their own.
    Object* p = m ? m->find_child(part) : nullptr;
    // An object marked for destruction can still be found and active, so it has to be ruled out
    // separately.
    return p && p->active() && !p->pending_destroy();
}

// Wants the whole line to match, but ignores its place and how often it occurs.
bool contains(const Lines& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

}  // namespace

TEST(PlusbuttonTest, FirstKatanaUpgradeWithExactlyThePrice) {
    FixtureContent fixture;
    auto game = open_shop(fixture, {{"points", kKatanaUpgrade}});
    EXPECT_TRUE(active(*game, "Marker1"));
    EXPECT_TRUE(active(*game, "K Ticket"));
    press(*game, "Katana Plus");
    EXPECT_TRUE(game->settings().has("k2"));
    EXPECT_EQ(god(*game).points, 0);
    EXPECT_EQ(game->settings().get("points"), 0);  // the price is saved with the tier
    // The first mark plays its bought effect; a bought sound plays on the button.
    EXPECT_TRUE(part_on(*game, "K Mark 1", "Lit"));
    EXPECT_TRUE(part_on(*game, "K Mark 1", "Burst"));
    EXPECT_FALSE(part_on(*game, "K Mark 2", "Lit"));
    const Lines states = states_of(*game);
    EXPECT_TRUE(contains(states, "Katana Plus:Plusbutton"));
    // Children are recorded under their own short names, so these two lines do not tell which mark
    // played. The part_on checks above settle that.
    EXPECT_TRUE(contains(states, "Cover:cover"));
    EXPECT_TRUE(contains(states, "Ring:cvrround"));
    const Lines sounds = sounds_of(*game);
    ASSERT_EQ(sounds.size(), 2u);
    EXPECT_EQ(sounds[0], "Wink:wink0");
    EXPECT_TRUE(sounds[1] == "Katana Plus:buy0" || sounds[1] == "Katana Plus:buy1") << sounds[1];

    // The hint changes about a second after the purchase: at 0.95 s the first marker still shows,
    // at 1.05 s the second has replaced it.
    game->seconds(0.95);
    EXPECT_TRUE(active(*game, "Marker1"));
    game->seconds(0.1);
    EXPECT_FALSE(active(*game, "Marker1"));
    EXPECT_TRUE(active(*game, "Marker2"));
    EXPECT_FALSE(gone(*game, "Katana Plus"));  // k3 is still to buy
    EXPECT_TRUE(active(*game, "K Ticket"));

    // The last katana tier: the badge shows, the ticket and the button go, for good.
    god(*game).points = kKatanaUpgrade;
    press(*game, "Katana Plus");
    EXPECT_TRUE(game->settings().has("k3"));
    EXPECT_TRUE(active(*game, "K Badge"));
    EXPECT_TRUE(contains(states_of(*game), "K Badge:lvs"));
    game->frames(1);
    EXPECT_TRUE(gone(*game, "K Ticket"));
    EXPECT_TRUE(gone(*game, "Katana Plus"));
    // Loads the shop anew with k2 and k3 in the store, so what is checked next comes from the
    // saved keys and not from the purchase.
    game->engine().load_scene(kShopScene);
    game->frames(2);
    EXPECT_TRUE(gone(*game, "Katana Plus"));
    EXPECT_TRUE(part_on(*game, "K Mark 2", "Lit"));
}

// Both katana tiers in quick succession: the button goes with the second buy, and the hint
// that points at it must not be left behind.
TEST(PlusbuttonTest, BothKatanaTiersWithinASecondStillRetireTheHint) {
    FixtureContent fixture;
    auto game = open_shop(fixture, {{"points", 2 * kKatanaUpgrade}});
    press(*game, "Katana Plus");
    game->seconds(0.3);
    press(*game, "Katana Plus");
    EXPECT_TRUE(game->settings().has("k3"));
    // This is 1.3 s after the first purchase, so the change of hint it set off is due, although
    // the button went at 0.3 s.
    game->seconds(1.0);
    EXPECT_TRUE(gone(*game, "Katana Plus"));
    EXPECT_FALSE(active(*game, "Marker1"));
    EXPECT_TRUE(active(*game, "Marker2"));
}

TEST(PlusbuttonTest, PressesBuyTiersInOrderUntilTheLastRemovesTheButton) {
    FixtureContent fixture;
    // Four tiers at 300 and 20 to spare make 1220. Three presses leave 320, and the fourth leaves
    // 20. The base key g1 is needed, as a locked kind has no plus button.
    auto game = open_shop(fixture, {{"g1", 1}, {"points", 4 * kSungodUpgrade + 20}});
    for (const char* key : {"g2", "g3", "g4"}) {
        press(*game, "Sungod Plus");
        EXPECT_TRUE(game->settings().has(key)) << key;
        EXPECT_FALSE(gone(*game, "Sungod Plus"));
        // Gives the shop a frame between presses; each press must still buy exactly one tier, the
        // lowest not yet owned.
        game->frames(1);
    }
    EXPECT_EQ(god(*game).points, kSungodUpgrade + 20);
    EXPECT_FALSE(active(*game, "G Badge"));
    press(*game, "Sungod Plus");
    EXPECT_TRUE(game->settings().has("g5"));
    EXPECT_EQ(god(*game).points, 20);
    EXPECT_TRUE(active(*game, "G Badge"));
    EXPECT_TRUE(contains(states_of(*game), "G Badge:lvs"));
    EXPECT_TRUE(gone(*game, "G Ticket"));
    EXPECT_TRUE(gone(*game, "Sungod Plus"));
    for (int n = 1; n <= 4; ++n) EXPECT_TRUE(part_on(*game, "G Mark " + std::to_string(n), "Lit")) << n;
}

// Each case must leave the store and the balance alone and play only the button's own animation.
// In the last one s3 is owned without s2, and the press neither fills that gap nor goes on to s4,
// even with 5000 points.
TEST(PlusbuttonTest, PressesThatCannotBuyOnlyAnimate) {
    struct Case {
        const char* what;
        std::map<std::string, int> store;
        const char* button;
        int balance;  // set on the level manager after it starts; -1 keeps the saved points
    };
    const Case cases[] = {
        // The saved balance is rounded up to tens when the shop starts, so the shortfall is
        // set on the manager itself.
        {"one point short", {{"points", kKatanaUpgrade}}, "Katana Plus", kKatanaUpgrade - 1},
        {"no points", {}, "Katana Plus", -1},
        {"fully upgraded shuriken",
         {{"s1", 1}, {"s2", 1}, {"s3", 1}, {"s4", 1}, {"points", 5000}},
         "Shuriken Plus",
         -1},
        {"tier already owned out of order", {{"s1", 1}, {"s3", 1}, {"points", 5000}}, "Shuriken Plus", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FixtureContent fixture;
        auto game = open_shop(fixture, c.store);
        // Done after the start, because a stored 99 would be rounded up to 100 and be enough for
        // the tier.
        if (c.balance >= 0) god(*game).points = c.balance;
        // A copy taken once the shop is open, so changes made by the start itself are not blamed
        // on the press.
        const auto before = game->settings().values();
        const int points = god(*game).points;
        press(*game, c.button);
        EXPECT_EQ(game->settings().values(), before);
        EXPECT_EQ(god(*game).points, points);
        EXPECT_EQ(sounds_of(*game), Lines{});
        EXPECT_EQ(states_of(*game), (Lines{std::string(c.button) + ":Plusbutton"}));
    }
}

TEST(PlusbuttonTest, StartShowsWhatTheSavedKeysAllow) {
    {
        FixtureContent fixture;  // shuriken and sun-god still locked
        auto game = open_shop(fixture, {});
        EXPECT_TRUE(gone(*game, "Shuriken Plus"));
        // The marks of a locked kind go along with its button, one for each of the shuriken's
        // three tiers.
        for (int n = 1; n <= 3; ++n) EXPECT_TRUE(gone(*game, "S Mark " + std::to_string(n)));
        EXPECT_TRUE(active(*game, "Shuriken Lock"));
        EXPECT_TRUE(active(*game, "S Price"));
        EXPECT_TRUE(active(*game, "Sungod Lock"));
        EXPECT_TRUE(active(*game, "Marker1"));
        EXPECT_FALSE(gone(*game, "Katana Plus"));
    }
    {
        FixtureContent fixture;  // fully upgraded katana and shuriken
        // With nothing left to buy, the two kinds differ at the start: the katana's button is
        // removed along with the hint, while the shuriken's button stays and only its ticket is
        // off.
        auto game = open_shop(fixture, {{"k2", 1}, {"k3", 1}, {"s1", 1}, {"s2", 1}, {"s3", 1}, {"s4", 1}});
        EXPECT_TRUE(gone(*game, "Katana Plus"));
        EXPECT_FALSE(gone(*game, "Shuriken Plus"));  // stays, with nothing left to buy
        EXPECT_FALSE(active(*game, "S Ticket"));
        EXPECT_FALSE(active(*game, "Shuriken Lock"));
        EXPECT_FALSE(active(*game, "Marker1"));
        EXPECT_TRUE(part_on(*game, "S Mark 3", "Lit"));
        EXPECT_TRUE(part_on(*game, "K Mark 2", "Lit"));
    }
}

TEST(PluswhiteTest, DecorationGoesWithTheLastTier) {
    FixtureContent fixture;
    auto decoration = [](const std::string& name, const char* flag, const std::string& a, const std::string& b) {
        return obj(name, {comp("Pluswhite", {{flag, true}, {"components", {a, b}}}), animator()});
    };
    json extra = {decoration("K Deco", "k", "K Part A", "K Part B"),
                  decoration("G Deco", "g", "G Part A", "G Part B"),
                  obj("K Part A"),
                  obj("K Part B"),
                  obj("G Part A"),
                  obj("G Part B")};
    // The shop is extended and started by hand, because open_shop would put the plain shop in
    // place of a scene passed under that name. The level then has to be given here as well.
    json scene = shop_scene();
    for (const auto& o : extra) scene["objects"].push_back(o);
    auto game = start_screen(fixture, "Armor Shop", {{"Armor Shop", scene}},
                             {{"level", 11}, {"k2", 1}, {"k3", 1}, {"g1", 1}, {"g2", 1}});
    EXPECT_TRUE(gone(*game, "K Part A"));
    EXPECT_TRUE(gone(*game, "K Part B"));
    // g2 is not the sun-god's last tier, so its parts stay, whereas k3 has removed the katana's.
    EXPECT_FALSE(gone(*game, "G Part A"));
    const float rise = game->get<Animator>("G Deco")->get_float("Rise");
    // Only the range from 0.5 to 1 is pinned, both ends included, not an exact value.
    EXPECT_GE(rise, 0.5f);
    EXPECT_LE(rise, 1.0f);
}
