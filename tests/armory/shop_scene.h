/*
 * Builds the shop as JSON scene data and starts a test game on it. The table of kinds drives the
 * repeated part: shop_scene walks it once and derives object names, store flags, positions and
 * costs from each row, so tests can look objects up by names such as "K Mark 1" or "Shuriken Rim".
 * Components refer to one another by these names too, so a name must be spelled alike where an
 * object is made and where it is referred to. open_shop files the result under the shop's scene
 * name and starts it with the given store.
 */
#pragma once

// The armory shop as the tests build it: three rims with their padlocks and rim icons, the
// three unlock buttons with their upgrade marks, the cursor, the back button, two cash
// effects and a level manager. Prices: shuriken 150, sun-god 400; upgrades katana 100,
// shuriken 200, sun-god 300.

#include "support/screen_fixture.h"

namespace nk::test {

constexpr int kShurikenPrice = 150;
constexpr int kSungodPrice = 400;
constexpr int kKatanaUpgrade = 100;
constexpr int kShurikenUpgrade = 200;
constexpr int kSungodUpgrade = 300;

struct ShopKind {
    const char* name;  // "Katana", ...
    const char* flag;  // "k", "s", "g"
    const char* mark;  // "K", "S", "G"
    float x;
    // Upgrades on top of the base weapon. Tier n is stored under the flag followed by n + 1, so
    // the katana's 2 tiers are k2 and k3, and the sun-god's 4 are g2 to g5.
    int tiers;
    // Cost of unlocking the kind itself. Zero means owned from the start, and such a kind gets no
    // padlock or price tag.
    int vanity;
    // Cost of a single tier; it does not rise from one tier of a kind to the next.
    int price;
};

inline const ShopKind kShopKinds[] = {
    {"Katana", "k", "K", -6.04f, 2, 0, kKatanaUpgrade},
    {"Shuriken", "s", "S", 0.0f, 3, kShurikenPrice, kShurikenUpgrade},
    {"Sungod", "g", "G", 6.04f, 4, kSungodPrice, kSungodUpgrade},
};

inline nlohmann::json shop_scene() {
    using nlohmann::json;
    json objects = {
        camera(),
        obj("GOD", {comp("GOD", {{"count", 1}})}),
        obj("Blackin", json::array(), false),
        obj("Cursor", {comp("Cursor")}, true, {{"position", {3, -3}}, {"z", 2}}),
        obj("Back Button",
            {comp("Back", {{"god", "GOD"}, {"blackin", "Blackin"}, {"bt4", "bt4"}}), animator(), source("click")}, true,
            {{"position", {-8, 4}}}),
        obj("Wink", {comp("Wink", {{"library", {"wink0"}}}), source("wink0")}),
        obj("Marker1", json::array(), false),
        obj("Marker2", json::array(), false),
        obj("Cash S", {comp("Cash")}, false),
        obj("Cash G", {comp("Cash1")}, false)};
    for (const ShopKind& k : kShopKinds) {
        const std::string kind = k.name, m = k.mark;
        const bool locked_kind = k.vanity > 0;
        json icons = json::array(), marks = json::array();
        // Counts from 1, so icon and mark n both stand for key n + 1: "S Icon 2" belongs to s3.
        for (int n = 1; n <= k.tiers; ++n) {
            const std::string icon = m + " Icon " + std::to_string(n), mark = m + " Mark " + std::to_string(n);
            objects.push_back(obj(icon, json::array(), false));
            icons.push_back(icon);
            // The particles are paths below the mark, because the marks share the same four child
            // names. The paths and the children added below must agree.
            json a = obj(
                mark,
                {comp("Achievement", {{"particles", {mark + "/Ring", mark + "/Lit", mark + "/Burst", mark + "/Cover"}},
                                      {"wink", "Wink"},
                                      {k.flag, true},
                                      {"number", n}})},
                true, {{"position", {k.x + n, -4}}});
            a["children"] = {obj("Ring", {animator()}), obj("Lit", json::array(), false),
                             obj("Burst", json::array(), false), obj("Cover", {animator()})};
            objects.push_back(a);
            marks.push_back(mark);
        }
        objects.push_back(obj(m + " Badge", {animator()}, false));
        objects.push_back(obj(m + " Ticket", json::array(), false));
        json rim = {{"god", "GOD"},       {"library", {"deny0", "deny1"}}, {"components", icons}, {"lvs", m + " Badge"},
                    {"cursor", "Cursor"}, {"Back", "Back Button"},         {"Vanity", k.vanity},  {k.flag, true}};
        json plus = {
            {"god", "GOD"},        {"Achievement", marks}, {"library", {"buy0", "buy1"}}, {"ticket", m + " Ticket"},
            {"lvs", m + " Badge"}, {"marker1", "Marker1"}, {"marker2", "Marker2"},        {k.flag, true},
            {"price", k.price}};
        if (locked_kind) {
            const std::string lock = kind + " Lock";
            rim["loock"] = lock;
            // Gives "Cash S" or "Cash G", which come from the fixed list at the top, so another
            // locked kind would need its own entry there.
            rim["cash"] = std::string("Cash ") + m;
            plus["loock"] = lock;
            plus["vanity"] = m + " Price";
            // Built switched off, though the tests find it active while the kind is not owned:
            // showing it is left to the shop's start. The sun-god's lock is flagged e, not g as on
            // its rim and button.
            objects.push_back(obj(lock,
                                  {comp("Lock", {{"library", {"rattle0", "rattle1"}},
                                                 {std::string(k.flag) == "s" ? "s" : "e", true},
                                                 {"rim", kind + " Rim"}}),
                                   animator(), source("rattle0"), comp("TapArea", {{"size", {1, 1}}})},
                                  false, {{"position", {k.x, 2}}}));
            objects.push_back(obj(m + " Price", json::array(), false));
        }
        objects.push_back(obj(kind + " Rim", {comp("Rim", rim), animator()}, true, {{"position", {k.x, 0}}}));
        objects.push_back(obj(kind + " Plus", {comp("Plusbutton", plus), animator(), source("buy0")}, true,
                              {{"position", {k.x, -2}}}));
    }
    return {{"objects", objects}};
}

// The shop started from the given store, with the saved level 11 unless the store says otherwise.
inline std::unique_ptr<TestGame> open_shop(FixtureContent& fixture, std::map<std::string, int> store,
                                           const std::map<std::string, nlohmann::json>& more = {}) {
    // emplace leaves an existing key alone, which is how a test can pass a level of its own.
    store.emplace("level", 11);
    std::map<std::string, nlohmann::json> scenes = more;
    // Overwrites an entry of the same name in more, so a test with a changed shop scene has to
    // call start_screen itself.
    scenes["Armor Shop"] = shop_scene();
    return start_screen(fixture, "Armor Shop", scenes, std::move(store));
}

}  // namespace nk::test
