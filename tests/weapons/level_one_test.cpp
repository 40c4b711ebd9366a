// The shipped level 1: whatever the saved weapon, one set is live and every weapon the
// level hands out, the first and the fresh ones, reaches the level manager.

#include "core/god.h"
#include "core/throw.h"
#include "platform/graphics/sprite.h"
#include "platform/physics/body.h"
#include "support/fixture.h"
#include "weapons/impacts.h"
#include "weapons/weapon_sets.h"

#include <gtest/gtest.h>

using namespace nk;
using namespace nk::test;

namespace {

std::unique_ptr<TestGame> shipped_level_one(int wepid, std::uint64_t seed = 1) {
    auto game = std::make_unique<TestGame>(shipped_content(),
                                           std::map<std::string, int>{{"begin", 1}, {"level", 1}, {"wepid", wepid}});
    game->engine().random().set_seed(seed);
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

}  // namespace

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

TEST(LevelOneTest, TheWeaponsLeftIconShowsTheKindAndLookOfTheSavedWeapon) {
    struct Case {
        int wepid;
        const char* shown;
        const char* art;
    };
    for (const Case c : {Case{0, "Katana", "katana_1"}, Case{1, "Katana", "katana_1"}, Case{3, "Katana", "katana_3"},
                         Case{4, "Shuriken", "shuriken_1"}, Case{7, "Shuriken", "shuriken_4"},
                         Case{8, "SunGod", "sungod_1"}, Case{12, "SunGod", "sungod_5"}}) {
        SCOPED_TRACE(c.wepid);
        auto game = shipped_level_one(c.wepid);
        Object* icon = game->find("Knives")->find_child("Icon");
        ASSERT_NE(icon, nullptr);
        for (const char* kind : {"Katana", "Shuriken", "SunGod"}) {
            Object* o = icon->find_child(kind);
            ASSERT_NE(o, nullptr);
            EXPECT_EQ(o->active(), std::string(kind) == c.shown) << kind;
        }
        EXPECT_EQ(icon->find_child(c.shown)->get<Sprite>()->art.name, c.art);
    }
}

TEST(LevelOneTest, TheCannonOrangeRisesInsideEveryCameraFitAndComesToRestOnTheField) {
    // The lowest top of a view is the small-screen fit's (size 5.35 about height 0); the
    // narrowest view is 4:3 at size 7.25, 9.67 to either side.
    const float top = 5.346794f;
    const float side = 7.25f * 4.0f / 3.0f;
    int fastest = 0;
    for (std::uint64_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        auto game = shipped_level_one(1, seed);
        Body* body = nullptr;
        float highest = -100.0f, leftmost = 100.0f;
        for (int frame = 0; frame < 60 * 12; ++frame) {
            game->frames(1);
            if (!body)
                for (const auto& o : game->engine().objects())
                    if (o && o->active() && o->name == "Cannon Orange" && !o->children().empty()) {
                        body = o->children().front()->get<Body>();
                        if (body) fastest = std::max(fastest, static_cast<int>(std::lround(body->velocity().y)));
                    }
            if (!body) continue;
            const Vec2 at = body->object().position();
            if (at.y < -3.0f) continue;  // rolling on the ground
            highest = std::max(highest, at.y);
            leftmost = std::min(leftmost, at.x);
        }
        ASSERT_NE(body, nullptr) << "the cannon did not fire";
        EXPECT_LT(highest + 0.33f, top);
        EXPECT_GT(leftmost - 0.33f, -side);
        // Missed, it comes to rest on the field, where an edge can still reach it.
        EXPECT_LT(body->object().position().y, -3.0f);
        EXPECT_LT(std::fabs(body->object().position().x), side - 0.33f)
            << "at " << body->object().position().x << "," << body->object().position().y << " highest " << highest
            << " leftmost " << leftmost;
    }
    EXPECT_EQ(fastest, 16);  // the seeds reached the steepest shot
}

TEST(LevelOneTest, TheGroundCoversTheBottomOfEveryCameraFit) {
    auto game = shipped_level_one(1);
    Object* ground = game->find("Ground");
    ASSERT_NE(ground, nullptr);
    struct Rect {
        float left, right, bottom, top;
    };
    std::vector<Rect> rects;
    std::vector<Object*> todo{ground};
    while (!todo.empty()) {
        Object* o = todo.back();
        todo.pop_back();
        for (Object* c : o->children()) todo.push_back(c);
        const Sprite* sprite = o->get<Sprite>();
        if (!sprite || !o->active()) continue;
        const ArtInfo* art = game->engine().content().art(sprite->art.name);
        ASSERT_NE(art, nullptr);
        const Vec2 size{art->size.x * std::fabs(o->world_scale().x), art->size.y * std::fabs(o->world_scale().y)};
        const Vec2 at = o->position();
        rects.push_back({at.x - size.x * art->pivot.x, at.x + size.x * (1 - art->pivot.x), at.y - size.y * art->pivot.y,
                         at.y + size.y * (1 - art->pivot.y)});
    }
    struct Fit {
        float size, height, aspect;
    };
    // The large-screen fit below 2:1, the small-screen one up to the widest window, the
    // scene's own size for the listed devices.
    for (const Fit f :
         {Fit{7.25f, 1, 4.0f / 3}, Fit{7.25f, 1, 16.0f / 9}, Fit{7.25f, 1, 1.99f}, Fit{5.346794f, 0, 4.0f / 3},
          Fit{5.346794f, 0, 2.2f}, Fit{5, 0, 4.0f / 3}, Fit{5, 0, 16.0f / 9}}) {
        SCOPED_TRACE(testing::Message() << f.size << " " << f.aspect);
        const float half = f.size * f.aspect;
        int uncovered = 0;
        for (float x = -half; x <= half; x += 0.25f)
            for (float y = f.height - f.size; y <= -4.2f; y += 0.25f) {
                bool in = false;
                for (const Rect& r : rects) in = in || (x >= r.left && x <= r.right && y >= r.bottom && y <= r.top);
                uncovered += !in;
            }
        EXPECT_EQ(uncovered, 0);
    }
}

TEST(LevelOneTest, ASpentReplayButtonShadesItsFaceInsteadOfHidingTheIcon) {
    auto game = shipped_level_one(1);
    GOD* god = game->engine().find_first<GOD>();
    ASSERT_NE(god, nullptr);
    for (int i = 0; i < 4; ++i) god->Goal();
    game->frames(2);
    Object* button = game->find("Replay Button");
    ASSERT_NE(button, nullptr);
    const Sprite* shade = button->get<Sprite>();
    const Object* face = button->find_child("Face");
    ASSERT_NE(face, nullptr);
    const Sprite* look = face->get<Sprite>();
    ASSERT_NE(look, nullptr);
    EXPECT_EQ(shade->color.a, 0.5f);  // dimmed, as the button does once no target is left
    EXPECT_EQ(shade->color.r, 0.0f);
    // The face keeps its colours, lies under the shade on the same layer and shows the
    // same look, so the icon reads through at half strength.
    EXPECT_TRUE(face->active());
    EXPECT_EQ(look->color.a, 1.0f);
    EXPECT_EQ(look->color.r, 1.0f);
    EXPECT_EQ(look->layer, shade->layer);
    EXPECT_LT(look->order, shade->order);
    EXPECT_EQ(look->art.name, shade->art.name);
}
