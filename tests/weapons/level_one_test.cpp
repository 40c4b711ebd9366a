// The shipped level 1: whatever the saved weapon, one set is live and every weapon the
// level hands out, the first and the fresh ones, reaches the level manager.

#include "core/god.h"
#include "core/throw.h"
#include "support/fixture.h"
#include "weapons/impacts.h"
#include "weapons/weapon_sets.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace nk;
using namespace nk::test;

namespace {

std::unique_ptr<TestGame> shipped_level_one(int wepid) {
    std::vector<std::string> errors;
    auto content = Content::load(std::filesystem::path(NK_SOURCE_DIR) / "content", errors);
    EXPECT_TRUE(errors.empty()) << errors.front();
    auto game = std::make_unique<TestGame>(content, std::map<std::string, int>{{"begin", 1}, {"level", 1}, {"wepid", wepid}});
    game->start(1);
    game->frames(30);
    game->session().tap("Filter");
    game->seconds(0.5);
    return game;
}

// The live gesture's weapon, and how many gestures are live.
Object* live_weapon(TestGame& game, int& live) {
    live = 0;
    Object* weapon = nullptr;
    for (const auto& o : game.engine().objects())
        if (o && o->active() && !o->pending_destroy())
            if (Pointer* p = o->get<Pointer>()) {
                ++live;
                weapon = p->weapon.get();
            }
    return weapon;
}

} // namespace

TEST(LevelOneTest, EveryWeaponKindIsHandedOutWiredToTheLevel) {
    struct Case {
        int wepid;
        const char* tag;
    };
    for (const Case c : {Case{1, "Katana"}, Case{5, "Shuriken"}, Case{12, "SunGod"}}) {
        SCOPED_TRACE(c.wepid);
        auto game = shipped_level_one(c.wepid);
        GOD* god = game->engine().find_first<GOD>();
        ASSERT_NE(god, nullptr);
        EXPECT_TRUE(god->allow);
        EXPECT_EQ(god->count, 4);  // apple, orange, watermelon, the cannon's one orange
        EXPECT_EQ(god->knifecount, 8);
        for (int throw_no = 0; throw_no < 2; ++throw_no) {
            int live = 0;
            Object* weapon = live_weapon(*game, live);
            ASSERT_EQ(live, 1);
            ASSERT_NE(weapon, nullptr);
            EXPECT_EQ(weapon->tag, c.tag);
            EXPECT_EQ(weapon->get<WeaponKind>()->god.get(), god);
            EXPECT_EQ(weapon->find_child("Edge")->get<Chop>()->god.get(), god);
            EXPECT_EQ(game->engine().find_first<Pointer>()->god.get(), god);
            // Straight up, clear of every target and of the bystander.
            game->session().drag({-3, -2}, {-3, 0.5f}, 4);
            game->frames(1);
        }
        EXPECT_EQ(god->knifecount, 6);
        EXPECT_TRUE(game->errors().empty()) << game->errors().front();
    }
}
