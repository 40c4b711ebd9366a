#pragma once

// Levels built from the game's own target templates (content/templates/targets) with the
// game's art, sounds, animations and tags, in the game's scene list, plus small stand-in
// weapons carrying the weapon tags: a blade with a cutting edge tagged "Chop", a shuriken.

#include "core/god.h"
#include "core/level_fixture.h"
#include "platform/animation/animator.h"
#include "platform/engine.h"
#include "platform/physics/body.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace nk::test {

// The shipped art, sounds, animations and templates, and the shipped tag list.
inline void copy_shipped(FixtureContent& fixture) {
    namespace fs = std::filesystem;
    const fs::path from = shipped_content_root();
    for (const char* dir : {"art", "sounds", "animations", "templates"}) {
        if (!fs::exists(from / dir)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(from / dir)) {
            if (!entry.is_regular_file()) continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            fixture.file(fs::relative(entry.path(), from).string(), text.str());
        }
    }
    std::ifstream in(from / "project.json");
    nlohmann::json project = nlohmann::json::parse(in);
    fixture.file("project.json", project);
}

// Stand-in weapons: no gravity, so a velocity sends them straight at their target.
inline void add_test_weapons(FixtureContent& fixture) {
    fixture.file("templates/test/katana.json", R"({"object": {"name": "Katana", "tag": "Katana", "components": [
        {"type": "Body", "gravity_scale": 0, "angular_damping": 0},
        {"type": "PolygonCollider", "points": [[-0.6, -0.06], [0.6, -0.06], [0.6, 0.06], [-0.6, 0.06]]},
        {"type": "Sprite", "art": "katana_1", "layer": "Katana", "order": 1}],
      "children": [{"name": "Edge", "tag": "Chop", "components": [{"type": "BoxCollider", "trigger": true, "size": [1.0, 0.1]}]}]}})");
    fixture.file("templates/test/shuriken.json", R"({"object": {"name": "Shuriken", "tag": "Shuriken", "components": [
        {"type": "Body", "gravity_scale": 0, "angular_damping": 0},
        {"type": "PolygonCollider", "points": [[-0.3, 0], [0, -0.3], [0.3, 0], [0, 0.3]]},
        {"type": "Sprite", "art": "shuriken_1", "layer": "Katana", "order": 1}]}})");
    // A guillotine blade without its frame.
    fixture.file("templates/test/blade.json", R"({"object": {"name": "Blade", "tag": "Gillotine", "components": [
        {"type": "Body", "gravity_scale": 0}, {"type": "BoxCollider", "size": [1.4, 0.5]}]}})");
    // A plain cutting edge on a body, as the blade of any weapon kind.
    fixture.file("templates/test/edge.json", R"({"object": {"name": "Edge", "tag": "Chop", "components": [
        {"type": "Body", "gravity_scale": 0},
        {"type": "BoxCollider", "trigger": true, "size": [0.3, 0.1]}]}})");
}

// The ground of a level: top at y = -4.
inline nlohmann::json ground_object() {
    return {{"name", "Ground"},
            {"tag", "Ground"},
            {"position", {0, -5}},
            {"components", {{{"type", "BoxCollider"}, {"size", {40, 2}}}}}};
}

// A level (scene 7 of block 2) holding `extra`, the level manager with `god` fields.
inline std::unique_ptr<TestGame> start_targets_level(FixtureContent& fixture, const nlohmann::json& extra,
                                                     const nlohmann::json& god = {{"count", 0}}) {
    copy_shipped(fixture);
    add_test_weapons(fixture);
    return start_level(fixture, 7, {{"level", 6}}, god, extra);
}

// A template instance wired to the scene's level manager through `god_field`.
inline nlohmann::json placed(const std::string& name, Vec2 at, const std::string& god_field = "",
                             nlohmann::json set = nlohmann::json::object()) {
    if (!god_field.empty()) set[god_field] = "god";
    nlohmann::json o = {{"template", "targets/" + name}, {"position", {at.x, at.y}}, {"set", set}};
    return o;
}

// Sends a stand-in weapon from `from` with `velocity`; returns its body.
inline Body* throw_weapon(TestGame& game, const std::string& kind, Vec2 from, Vec2 velocity, float rotation = 0.0f) {
    Object* w = game.engine().instantiate(TemplateName{"test/" + kind}, from, rotation);
    if (!w) return nullptr;
    Body* b = w->get<Body>();
    if (b) b->set_velocity(velocity);
    return b;
}

// Sends the weapon of one of the game's own weapon sets ("katana", "shuriken", "sungod")
// from `from` with `velocity`, as a throw would but without gravity; returns its body.
inline Body* throw_real_weapon(TestGame& game, const std::string& kind, Vec2 from, Vec2 velocity,
                               float rotation = 0.0f) {
    Object* set = game.engine().instantiate(TemplateName{"weapons/" + kind + "_set"}, from, rotation);
    if (!set) return nullptr;
    Object* weapon = nullptr;
    for (Object* child : set->children())
        if (child->get<Body>()) weapon = child;
    if (!weapon) return nullptr;
    weapon->set_parent(nullptr);
    weapon->set_position(from);
    game.engine().destroy(set);
    if (Animator* idle = weapon->get<Animator>()) game.engine().destroy(idle);
    Body* b = weapon->get<Body>();
    b->set_type(BodyType::Dynamic);
    b->set_gravity_scale(0.0f);
    b->set_velocity(velocity);
    return b;
}

// Live objects of the scene with this name (template originals are never live).
inline std::vector<Object*> live_named(TestGame& game, const std::string& name) {
    std::vector<Object*> out;
    for (const auto& o : game.engine().objects())
        if (o && o->name == name && o->active() && !o->pending_destroy()) out.push_back(o.get());
    return out;
}

// The number of times a clip was played (plays and one-shots), by any source.
inline int plays_of(TestGame& game, const std::string& clip) {
    int n = 0;
    for (const std::string& c : game.sounds()) n += c == clip;
    return n;
}

}  // namespace nk::test
