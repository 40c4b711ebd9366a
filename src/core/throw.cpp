#include "core/throw.h"

#include "core/god.h"
#include "core/scene_calls.h"
#include "platform/animation/animator.h"
#include "platform/camera.h"
#include "platform/graphics/graphics.h"
#include "platform/input/input.h"
#include "platform/physics/body.h"
#include "platform/preferences.h"

#include <algorithm>
#include <cmath>

namespace nk {

// ---- throw sounds ----

void Whoosh::describe(Describer<Whoosh>& d) {
    d.field("library", &Whoosh::library)
        .field("shuriken", &Whoosh::shuriken)
        .method("Active", &Whoosh::Active)
        .method("Active2", &Whoosh::Active2);
}

void Whoosh::play_one_of(const std::vector<Sound>& clips, int used) {
    // A shorter list than the game uses draws among what is there.
    const int n = std::min(used, static_cast<int>(clips.size()));
    if (n == 0) return;
    const int k = engine().random().range(0, n);
    play_clip(object(), clips[static_cast<std::size_t>(k)]);
}

void Whoosh::Active() { play_one_of(library, 7); }
void Whoosh::Active2() { play_one_of(shuriken, 2); }

// ---- the gesture ----

void Pointer::describe(Describer<Pointer>& d) {
    d.field("points", &Pointer::points)
        .field("pointmask", &Pointer::pointmask)
        .field("weapon", &Pointer::weapon)
        .field("fullset", &Pointer::fullset)
        .field("god", &Pointer::god)
        .field("whs", &Pointer::whs)
        .field("boost", &Pointer::boost)
        .field("configuration", &Pointer::configuration)
        .field("s", &Pointer::s);
}

float Pointer::torque_for(Vec2 direction, float boost, float configuration) {
    const float dx = direction.x, dy = direction.y;
    return (dx + dy / 5.0f) * ((configuration + dx / (-2.0f * boost)) * 1.75f);
}

void Pointer::start() {
    // The weapon hangs in place until it is thrown.
    if (Object* w = weapon.get())
        if (Body* b = w->get<Body>()) b->set_type(BodyType::Static);
}

void Pointer::update() {
    if (engine().input().touch_count() >= 1 && god && god->allow)
        Action();
    else
        show_aim(false);
}

void Pointer::show_aim(bool on) {
    set_active(points, on);
    set_active(pointmask, on);
}

Vec3 finger_world(Engine& engine, Vec2 px) {
    const Camera* cam = engine.main_camera();
    Vec3 p = cam ? cam->screen_to_world(px, 0.0f) : Vec3{px.x, px.y, -10.0f};
    p.z += 10.0f;
    return p;
}

namespace {

void place(const Ref<Object>& o, Vec3 p) {
    if (Object* obj = o.live()) obj->set_position3(p);
}

void turn_along(const Ref<Object>& o, Vec2 direction) {
    if (direction.x == 0.0f && direction.y == 0.0f) return;
    if (Object* obj = o.live()) obj->set_rotation(angle_of(direction));
}
}  // namespace

void Pointer::Action() {
    const Touch t = engine().input().touch(0);
    switch (t.phase) {
    case TouchPhase::Began: {
        show_aim(true);
        const Vec3 p = finger_world(engine(), t.position);
        place(pointmask, p);
        place(points, p);
        firstpos = p.xy();
        endperm = true;
        break;
    }
    case TouchPhase::Moved:
    case TouchPhase::Stationary: {
        const Vec3 p = finger_world(engine(), t.position);
        place(pointmask, p);
        direction = p.xy() - firstpos;
        turn_along(points, direction);
        turn_along(pointmask, direction);
        break;
    }
    case TouchPhase::Ended:
        if (endperm) release();
        break;
    case TouchPhase::Canceled: break;
    }
}

void Pointer::release() {
    Object* w = weapon.get();
    if (!usable(w)) w = nullptr;
    if (w) {
        // The idle sway stops for good.
        if (Animator* a = w->get<Animator>()) engine().destroy(a);
        // The weapon flies on after the gesture goes; if the set keeps it under the
        // gesture's own object, it leaves that object first.
        if (w->is_descendant_of(&object())) w->set_parent(nullptr);
    }
    if (Whoosh* sound = whs.get()) {
        if (s)
            sound->Active2();
        else
            sound->Active();
    }
    if (w)
        if (Body* b = w->get<Body>()) {
            b->set_type(BodyType::Dynamic);
            b->set_gravity_scale(1.15f);
            b->set_velocity(direction * boost);
            // A set left without a launch factor would divide by zero: no spin then.
            const float torque = torque_for(direction, boost, configuration);
            if (std::isfinite(torque)) b->add_torque(torque);
            // The player may switch the aim aid off: then no flight path is left.
            if (engine().preferences().aim_aid()) engine().graphics().follow_flight(*w);
        }
    show_aim(false);
    GOD* g = god.get();
    if (g) g->Knife();
    if (g && g->knifecount > 0)
        if (Object* set = fullset.live())
            if (Object* copy = engine().instantiate(*set, object().position(), 0.0f)) hand_on(*copy);
    endperm = false;
    engine().destroy(&object());
}

void Pointer::hand_on(Object& copy) {
    // A pattern kept switched off in the scene comes out live.
    copy.set_active(true);
    Pointer* fresh = copy.get_in_children<Pointer>(true);
    if (!fresh) return;
    // A content template cannot name the scene's objects, and a pattern copied from the
    // scene would point its fullset at the copy itself: the fresh gesture carries on
    // with this one's scene values, and copies the same set again after its own throw.
    fresh->fullset = fullset;
    if (!fresh->god) fresh->god = god;
    if (!fresh->whs) fresh->whs = whs;
    fresh->boost = boost;
    fresh->configuration = configuration;
    fresh->s = s;
}

}  // namespace nk
