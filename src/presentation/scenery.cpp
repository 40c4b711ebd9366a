/*
 * Varies the backdrop of a scene as its objects start, with places, looks and animation values
 * drawn from the engine's random source. Habitat and CloudCreator make copies of template objects,
 * while the other behaviours alter or switch objects already there. Fadeo and CloudCreator go on
 * after start through a sequence that waits; Stars instead advances when Shine is called. Clouds
 * moves and removes the object it sits on, independently of the creator.
 */
#include "presentation/scenery.h"

#include "core/scene_calls.h"
#include "platform/animation/animator.h"
#include "platform/graphics/sprite.h"
#include "platform/physics/body.h"

#include <algorithm>
#include <string>

namespace nk {

namespace {

constexpr float kPlantDepth = 10.0f;
constexpr float kCloudDepth = 10.0f;
constexpr double kCoverSeconds = 0.85;
constexpr int kBushLooks = 9;

// How high a ground plant stands, by its template's name, and whether its sway is varied.
struct PlantRule {
    float y_from;
    float y_to;
    bool rise;
    float rise_to;
};

// Matches the name exactly; a name not listed gets the last rule. Equal y_from and y_to mean a
// fixed height, and rise_to counts only when rise is true.
PlantRule plant_rule(const std::string& name) {
    if (name == "Blossoms") return {-4.6f, -4.57f, true, 2.0f};
    if (name == "p1" || name == "p2") return {-4.65f, -4.55f, true, 2.0f};
    if (name == "r1" || name == "r2") return {-4.471f, -4.471f, false, 0.0f};
    if (name == "Sticktree") return {-4.3f, -4.2f, false, 0.0f};
    return {-4.66f, -4.53f, true, 2.3f};
}

void set_rise(Object& object, float value) {
    if (Animator* a = object.get<Animator>()) a->set_float("Rise", value);
}

}  // namespace

void Background::describe(Describer<Background>& d) {
    d.field("Bg1", &Background::Bg1)
        .field("Bg2", &Background::Bg2)
        .field("Bg3", &Background::Bg3)
        .field("Morning", &Background::Morning)
        .field("Noon", &Background::Noon);
}

void Background::start() {
    // Morning wins when both flags are set. The chosen backdrop is switched on and the other two
    // are left as they are.
    if (Morning)
        set_active(Bg1, true);
    else if (Noon)
        set_active(Bg2, true);
    else
        set_active(Bg3, true);
}

void Backtrees::describe(Describer<Backtrees>&) {}

void Backtrees::start() {
    object().set_position({engine().random().range(-0.5f, 0.5f), 0.0f});
    object().set_z(0.0f);
}

void Blossoms::describe(Describer<Blossoms>&) {}

void Blossoms::start() { set_rise(object(), engine().random().range(1.0f, 2.0f)); }

void Fadeo::describe(Describer<Fadeo>&) {}

void Fadeo::start() { start_sequence(Hide()); }

Sequence Fadeo::Hide() {
    co_await wait(kCoverSeconds);
    object().set_active(false);
}

void Habitat::describe(Describer<Habitat>& d) { d.field("biomes", &Habitat::biomes); }

void Habitat::start() {
    Random& random = engine().random();
    for (const Ref<Object>& entry : biomes) {
        Object* original = entry.get();
        // Unusable entries and entries past the limit are skipped before any draw, so they use up
        // no random numbers.
        if (!usable(original) || count >= kMaxCopies) continue;
        if (random.range(0, 3) != 1) continue;  // one chance in three
        const PlantRule rule = plant_rule(original->name);
        // Whole positions from -10 to 9, since the upper bound is left out.
        const float x = static_cast<float>(random.range(-10, 10));
        const float y = rule.y_from == rule.y_to ? rule.y_from : random.range(rule.y_from, rule.y_to);
        Object* copy = engine().instantiate(*original, Vec2{x, y}, 0.0f);
        if (copy) {
            copy->set_z(kPlantDepth);
            if (rule.rise) set_rise(*copy, random.range(1.0f, rule.rise_to));
        }
        // Counts the attempt even when no copy came back, so kMaxCopies limits tries.
        ++count;
    }
}

void Randombush::describe(Describer<Randombush>& d) { d.field("library", &Randombush::library); }

void Randombush::start() {
    // The scene promises nine looks; a shorter list draws among what it has.
    const int looks = std::min(kBushLooks, static_cast<int>(library.size()));
    if (looks == 0) return;
    const int pick = engine().random().range(0, looks);
    if (Sprite* sprite = object().get<Sprite>()) sprite->art = library[static_cast<std::size_t>(pick)];
}

void Stars::describe(Describer<Stars>& d) { d.field("library", &Stars::library).method("Shine", &Stars::Shine); }

// The index x is the next star to reveal: with three stars, calls show 0, 1 and 2, and a fourth
// does nothing.
void Stars::Shine() {
    // An animation with more reveal events than stars shows them all and stops there.
    if (x < 0 || x >= static_cast<int>(library.size())) return;
    set_active(library[static_cast<std::size_t>(x)], true);
    ++x;
}

void CloudCreator::describe(Describer<CloudCreator>& d) {
    d.field("cloud1", &CloudCreator::cloud1).field("cloud2", &CloudCreator::cloud2);
}

void CloudCreator::start() {
    copy_cloud(engine().random().range(-3.5f, 0.0f));
    start_sequence(Cloud());
}

void CloudCreator::copy_cloud(float x) {
    Random& random = engine().random();
    Object* shape = (random.range(0, 2) == 0 ? cloud1 : cloud2).get();
    const float y = random.range(1.9f, 3.75f);
    // Checked after both draws, so an unusable shape uses as many random numbers as a usable one.
    if (!usable(shape)) return;
    if (Object* copy = engine().instantiate(*shape, Vec2{x, y}, 0.0f)) copy->set_z(kCloudDepth);
}

Sequence CloudCreator::Cloud() {
    for (;;) {
        // A whole number of seconds from 20 to 79, drawn afresh for each cloud.
        const double pause = engine().random().range(20, 80);
        co_await wait(pause);
        // New clouds enter from beyond the left edge.
        copy_cloud(engine().random().range(0, 2) == 0 ? -17.0f : -18.0f);
    }
}

void Clouds::describe(Describer<Clouds>&) {}

void Clouds::start() { rb = object().get<Body>(); }

void Clouds::update() {
    // Set again on every update, so the drift holds even if something else changes the velocity.
    if (Body* body = rb.live()) body->set_velocity({kDrift, 0.0f});
}

void Clouds::on_trigger_enter(Object& other) {
    if (other.tag == "CldDest") engine().destroy(&object());
}

}  // namespace nk
