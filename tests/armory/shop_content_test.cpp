// The game's own shop scene and armory templates driven headless: a block ends, the shop
// opens, the shuriken is bought and chosen through real presses, and the next level hands
// out the shuriken set. Presses and taps go through the input path, as a player's would.

#include "armory/reward.h"
#include "armory/shop.h"
#include "armory/unlocks.h"
#include "core/god.h"
#include "core/throw.h"
#include "platform/graphics/sprite.h"
#include "support/screen_fixture.h"

#include <gtest/gtest.h>

using namespace nk;
using namespace nk::test;
using nlohmann::json;

namespace {

json weapon_set(const std::string& kind, const std::string& weapon, const std::string& cls) {
    const std::string tmpl = "weapons/" + kind + "_set";
    return {{"template", tmpl},
            {"id", kind + "_set"},
            {"active", false},
            {"set",
             {{"Pointer/Pointer.god", "god"},
              {"Pointer/Pointer.fullset", {{"template", tmpl}}},
              {weapon + "/" + cls + ".god", "god"}}}};
}

// The last level of the first block: its manager rates the win with the shipped reward.
json last_level_of_block() {
    return {{"objects",
             {camera(),
              obj("god", {comp("GOD", {{"count", 1}, {"knifecount", 3}, {"rewardd", "reward"}})}),
              {{"template", "armory/reward"}, {"id", "reward"}, {"set", {{"Rewardd.god", "god"}}}}}}};
}

// The first level of the next block: the saved weapon id switches on one of the game's sets.
json first_level_of_block() {
    return {
        {"objects",
         {camera(), obj("god", {comp("GOD", {{"count", 1}, {"knifecount", 3}})}),
          obj("weapons",
              {comp("Weapons", {{"katana", "katana_set"}, {"shuriken", "shuriken_set"}, {"sungod", "sungod_set"}})}),
          obj("pref", {comp("MainPref", {{"weapons", "weapons"}})}), weapon_set("katana", "Katana", "Katanatype"),
          weapon_set("shuriken", "Shuriken", "Shurikentype"), weapon_set("sungod", "SunGod", "SunGodtype")}}};
}

// The shipped content with the game's scene list: the shipped shop, levels 5 and 6 as
// above, every other scene a plain camera.
std::shared_ptr<const Content> shipped(FixtureContent& fixture) {
    return shipped_screens(fixture, {{"5", last_level_of_block()}, {"6", first_level_of_block()}}, {"Armor Shop"});
}

// Runs until the scene changes, at most `limit` seconds; true if it did.
bool until_load(TestGame& game, double limit) {
    const std::size_t before = game.loads().size();
    for (double t = 0; t < limit; t += Session::kFrame) {
        game.frames(1);
        if (game.loads().size() > before) return true;
    }
    return false;
}

GOD& god(TestGame& game) { return *game.engine().find_first<GOD>(); }

std::string label(TestGame& game, const std::string& object) {
    Object* o = game.find(object);
    Object* amount = o ? o->find_child("Amount") : nullptr;
    Text* t = amount ? amount->get<Text>() : nullptr;
    return t ? t->text : "(none)";
}

bool live(TestGame& game, const std::string& name) {
    Object* o = game.find(name);
    return o && o->active() && !o->pending_destroy();
}

}  // namespace

TEST(ShopContentTest, BlockEndShopBuyAndTheNextBlockThrowsShurikens) {
    FixtureContent fixture;
    TestGame game(shipped(fixture), {{"begin", 1}, {"level", 1}, {"points", 400}, {"wepid", 1}});
    game.start(5);
    game.frames(1);

    // A top rating: one of the three top texts and a cheer of the top band.
    god(game).Goal();
    game.seconds(0.55);
    int top_texts = 0;
    for (const char* t : {"Top 1", "Top 2", "Top 3"}) top_texts += live(game, t) ? 1 : 0;
    EXPECT_EQ(top_texts, 1);
    const Lines cheers = sounds_of(game);
    ASSERT_EQ(cheers.size(), 1u);
    EXPECT_EQ(cheers[0].rfind("Cheers:", 0), 0u) << cheers[0];

    ASSERT_TRUE(until_load(game, 3.0));
    ASSERT_EQ(game.loads().back().second, "Armor Shop");
    EXPECT_EQ(game.settings().get("level"), 6);
    game.seconds(1.0);  // the opening curtain has gone
    EXPECT_EQ(god(game).points, 400);
    EXPECT_TRUE(live(game, "Shuriken Lock"));
    EXPECT_TRUE(live(game, "Shuriken Price"));
    EXPECT_FALSE(live(game, "Shuriken Plus"));

    ASSERT_TRUE(game.session().tap("Shuriken Rim"));
    EXPECT_TRUE(game.settings().has("s1"));
    EXPECT_EQ(game.settings().get("wepid"), 4);
    EXPECT_EQ(game.settings().get("points"), 0);
    EXPECT_TRUE(live(game, "Shuriken Cash"));
    ASSERT_TRUE(until_load(game, 1.2));
    EXPECT_EQ(game.loads().back().second, "Armor Shop");
    game.seconds(0.1);
    EXPECT_TRUE(live(game, "Shuriken Cash"));  // the coins outlast the reload
    game.seconds(1.0);
    EXPECT_FALSE(live(game, "Shuriken Cash"));
    EXPECT_FLOAT_EQ(game.find("Cursor")->position().x, 0.0f);
    EXPECT_FALSE(live(game, "Shuriken Lock"));
    EXPECT_TRUE(live(game, "Shuriken Plus"));
    EXPECT_TRUE(live(game, "Shuriken Ticket"));

    ASSERT_TRUE(game.session().tap("Back Button"));
    ASSERT_TRUE(until_load(game, 1.2));
    EXPECT_EQ(game.loads().back().first, 6);
    game.seconds(0.5);
    EXPECT_TRUE(live(game, "Shuriken Set"));
    EXPECT_FALSE(live(game, "Katana Set"));
    EXPECT_FALSE(live(game, "SunGod Set"));
    Object* set = game.find("Shuriken Set");
    EXPECT_EQ(set->find_child("Shuriken")->get<Sprite>()->art.name, "shuriken_1");
    EXPECT_FLOAT_EQ(set->find_child("Pointer")->get<Pointer>()->boost, 2.65f);
}

TEST(ShopContentTest, TiersShowWhatIsOwnedAndUpgradesBuyInOrder) {
    FixtureContent fixture;
    TestGame game(
        shipped(fixture),
        {{"level", 11}, {"points", 2000}, {"s1", 1}, {"k2", 1}, {"k3", 1}, {"g1", 1}, {"g2", 1}, {"wepid", 9}});
    game.start("Armor Shop");
    game.seconds(1.0);
    // A fully upgraded katana: its button is gone, its badge and both gems are lit.
    EXPECT_FALSE(live(game, "Katana Plus"));
    EXPECT_TRUE(live(game, "Katana Badge"));
    EXPECT_FALSE(live(game, "Katana Ticket"));
    EXPECT_FALSE(live(game, "Upgrade Hint"));
    EXPECT_FLOAT_EQ(game.find("Cursor")->position().x, 6.04f);
    const int sungod_price = game.get<Plusbutton>("Sun-god Disc Plus")->price;
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        Object* lit = game.find("Sun-god Disc Mark " + std::to_string(n))->find_child("Lit");
        EXPECT_EQ(lit->active(), n == 1);
    }

    ASSERT_TRUE(game.session().tap("Sun-god Disc Plus"));
    EXPECT_TRUE(game.settings().has("g3"));
    EXPECT_EQ(god(game).points, 2000 - sungod_price);
    EXPECT_TRUE(game.find("Sun-god Disc Mark 2")->find_child("Lit")->active());
    game.seconds(0.3);
    ASSERT_TRUE(game.session().tap("Back Button"));
    ASSERT_TRUE(until_load(game, 1.2));
    EXPECT_EQ(game.settings().get("wepid"), 10);  // the sun-god's best tier beats the katana's
    EXPECT_EQ(game.settings().get("points"), 2000 - sungod_price);
}

TEST(ShopContentTest, PriceLabelsSayWhatTheRimsAndButtonsCharge) {
    FixtureContent fixture;
    TestGame game(shipped(fixture), {{"level", 11}});
    game.start("Armor Shop");  // read before the first frame, while every button still stands
    for (const char* kind : {"Shuriken", "Sun-god Disc"}) {
        SCOPED_TRACE(kind);
        const int vanity = game.get<Rim>(std::string(kind) + " Rim")->Vanity;
        EXPECT_EQ(label(game, std::string(kind) + " Price"), std::to_string(vanity));
        EXPECT_EQ(vanity % 10, 0);  // the balance is shown in tens
    }
    for (const char* kind : {"Katana", "Shuriken", "Sun-god Disc"}) {
        SCOPED_TRACE(kind);
        const int price = game.get<Plusbutton>(std::string(kind) + " Plus")->price;
        EXPECT_EQ(label(game, std::string(kind) + " Ticket"), std::to_string(price));
        EXPECT_EQ(price % 10, 0);
    }
}
