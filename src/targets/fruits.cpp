#include "targets/fruits.h"

#include "core/god.h"
#include "core/scene_calls.h"
#include "platform/animation/animator.h"
#include "platform/graphics/sprite.h"
#include "platform/physics/body.h"
#include "platform/physics/collider.h"
#include "targets/final.h"
#include "weapons/play_rules.h"

namespace nk {

namespace {

void set_rise(Object* o, float value) {
    if (!usable(o)) return;
    if (Animator* a = o->get<Animator>()) a->set_float("Rise", value);
}

// A points popup above `at`, upright, on the play plane.
void popup(Engine& engine, const Ref<Object>& original, const Object& at) {
    Object* p = original.get();
    if (!usable(p)) return;
    if (Object* copy = engine.instantiate(*p, at.position() + Vec2{0.0f, 0.75f}, 0.0f)) {
        copy->set_active(true);  // a pattern kept switched off in the scene pops up visible
        copy->set_z(0.0f);
    }
}

// Shows a half where the whole fruit was and sends it off sideways and up.
void throw_half(Engine& engine, const Ref<Object>& half, const Object& fruit, float vx, float spin) {
    Object* h = half.get();
    if (!usable(h)) return;
    h->set_active(true);
    h->set_position(fruit.position());
    h->set_rotation(fruit.rotation());
    if (Body* b = h->get<Body>()) {
        const int r = engine.random().range(2, 4);
        b->set_velocity({vx, static_cast<float>(r)});
        b->set_angular_velocity(spin);
    }
}

// The cut's common end: the points, the count, and the fruit gone with its keepsake left.
void finish_cut(Engine& engine, Object& fruit, GOD* god, int points, const Ref<Object>& keep) {
    if (god) god->target_done(points);
    if (Object* k = keep.get(); usable(k)) k->set_parent(nullptr);
    engine.destroy(&fruit);
}

// The weapon stops where it is: no more falling in the steps left before the body goes.
void remove_body(Engine& engine, Object& weapon) {
    Body* b = weapon.get<Body>();
    if (!b) return;
    b->set_velocity({});
    b->set_angular_velocity(0.0f);
    b->set_type(BodyType::Static);
    engine.destroy(b);
}

void set_look(Object& weapon, const char* layer, int order) {
    if (Sprite* s = weapon.get<Sprite>()) {
        s->layer = layer;
        s->order = order;
    }
}

}  // namespace

// ---- the cut sound ----

void Applecut::describe(Describer<Applecut>& d) {
    d.field("library", &Applecut::library).method("Cut", &Applecut::Cut);
}

void Applecut::Cut() { play_random(object(), library); }

// ---- single-hit fruit ----

void Fruits::describe(Describer<Fruits>& d) {
    d.field("god", &Fruits::god)
        .field("applecut", &Fruits::applecut)
        .field("Apple", &Fruits::Apple)
        .field("Applef", &Fruits::Applef)
        .field("Applei", &Fruits::Applei)
        .field("Applewhite", &Fruits::Applewhite)
        .field("Point10", &Fruits::Point10)
        .field("Amount", &Fruits::Amount)
        .method("Chop", &Fruits::Chop);
}

void Fruits::start() {
    set_rise(Applewhite.get(), engine().random().range(0.25f, 1.0f));
    if (GOD* g = god.get()) g->add_targets();
}

void Fruits::on_trigger_enter(Object& other) {
    if (other.tag != "Chop") return;
    // The cut takes the fruit out of play at once, so a FinalApple listed after this
    // behaviour would not hear the same edge: it hears it first (it acts only once).
    if (FinalApple* final = object().get<FinalApple>()) final->on_trigger_enter(other);
    Chop();
}

void Fruits::Chop() {
    if (object().pending_destroy()) return;
    if (Applecut* c = applecut.live()) c->Cut();
    popup(engine(), Point10, object());
    throw_half(engine(), Applef, object(), 2.0f, -15.0f);
    throw_half(engine(), Applei, object(), -2.0f, 15.0f);
    finish_cut(engine(), object(), god.get(), Amount, Apple);
}

// ---- two-hit fruit ----

void Fruitsb::describe(Describer<Fruitsb>& d) {
    d.field("Frfinside", &Fruitsb::Frfinside)
        .field("Frinside", &Fruitsb::Frinside)
        .field("Point1", &Fruitsb::Point1)
        .field("Point2", &Fruitsb::Point2)
        .field("Point3", &Fruitsb::Point3)
        .field("god", &Fruitsb::god)
        .field("Apple", &Fruitsb::Apple)
        .field("Dot", &Fruitsb::Dot)
        .field("permission", &Fruitsb::permission)
        .field("count", &Fruitsb::count)
        .method("Chop", &Fruitsb::Chop)
        .method("Katana", &Fruitsb::Katana);
}

void Fruitsb::start() {
    set_rise(&object(), engine().random().range(0.5f, 1.5f));
    if (GOD* g = god.get()) g->add_targets();
}

// The weapon stops dead in the fruit, behind it, and moves with it from now on. It is no
// weapon any more: "Ex" is in no weapon rule.
void Fruitsb::hold_weapon(Object& weapon, Collider* collider) {
    weapon.tag = "Ex";
    set_look(weapon, "Default", 29);
    weapon.set_parent(&object());
    if (collider) collider->set_trigger(true);
    set_active(Dot, false);
    permission = true;
}

// The stuck weapon falls out as an ordinary body.
void Fruitsb::release_weapon(Object& weapon, Collider* collider) {
    weapon.set_parent(nullptr);
    if (collider) collider->set_trigger(false);
    // A katana caught without losing its body keeps that one; nothing gets two.
    Body* b = weapon.get<Body>();
    if (!b) b = weapon.add<Body>();
    b->set_type(BodyType::Dynamic);
    b->set_gravity_scale(1.05f);
    set_look(weapon, "Katana", 1);
}

void Fruitsb::on_contact(const Contact& contact) {
    if (!contact.other || object().pending_destroy()) return;
    Object& other = *contact.other;
    if (other.tag == "SunGod" || other.tag == "Shuriken") {
        const bool disc = other.tag == "SunGod";
        if (!permission) {
            ex = &other;
            Collider* c = disc ? static_cast<Collider*>(other.get<CircleCollider>()) : other.get<PolygonCollider>();
            remove_body(engine(), other);
            hold_weapon(other, c);
        } else {
            // One kind per level: the stuck weapon is of the striking one's kind.
            if (Object* e = ex.get(); usable(e)) {
                Collider* c = disc ? static_cast<Collider*>(e->get<CircleCollider>()) : e->get<PolygonCollider>();
                release_weapon(*e, c);
            }
            Chop();
        }
    } else if (other.tag == "Katana") {
        if (!permission) ex = &other;
    }
}

void Fruitsb::Katana() {
    if (object().pending_destroy()) return;
    if (!permission) {
        Object* e = ex.get();
        if (!usable(e)) return;
        exkatana = e;
        hold_weapon(*e, e->get<PolygonCollider>());
    } else {
        if (Object* k = exkatana.get(); usable(k)) release_weapon(*k, k->get<PolygonCollider>());
        Chop();
    }
}

void Fruitsb::Chop() {
    if (object().pending_destroy()) return;
    const int k = engine().random().range(1, 4);
    popup(engine(), k == 1 ? Point1 : k == 2 ? Point2 : Point3, object());
    throw_half(engine(), Frfinside, object(), 2.0f, -15.0f);
    throw_half(engine(), Frinside, object(), -2.0f, 15.0f);
    finish_cut(engine(), object(), god.get(), 10, Apple);
}

void KatanaCatch::describe(Describer<KatanaCatch>& d) { d.field("fruit", &KatanaCatch::fruit); }

void KatanaCatch::on_contact(const Contact& contact) {
    Object* katana = contact.other;
    Fruitsb* f = fruit ? fruit.get() : object().get<Fruitsb>();
    if (!katana || katana->tag != "Katana" || !usable(f) || f->object().pending_destroy()) return;
    if (!f->permission) {
        // The fruit's own handler may not have run yet for this contact; it would mark
        // the same katana.
        f->ex = katana;
        remove_body(engine(), *katana);
    }
    f->Katana();
}

// ---- halves, bumps, collectors ----

void Fruitpieces::describe(Describer<Fruitpieces>& d) { d.field("finside", &Fruitpieces::finside); }

void Fruitpieces::start() {
    set_rise(&object(), engine().random().range(0.05f, 0.25f));
    set_rise(finside.get(), engine().random().range(0.05f, 0.25f));
}

void Appledrop::describe(Describer<Appledrop>& d) { d.field("library", &Appledrop::library); }

void Appledrop::on_contact(const Contact& contact) {
    if (!contact.other || library.empty()) return;
    const std::string& tag = contact.other->tag;
    if (tag != "Ground" && tag != "Plate" && tag != "Fruit") return;
    if (own_velocity_at_touch(contact).length() < kSpeed) return;
    play_random(object(), library);
}

void Applecol::describe(Describer<Applecol>& d) { d.field("god", &Applecol::god); }

void Applecol::on_trigger_enter(Object& other) {
    if (other.tag != "Fruit") return;
    GOD* g = god.get();
    if (!usable(g)) return;
    // Counting a fruit on every entry, or again after an edge counted it, would win the
    // level with fruit left.
    if (!first_fruit_count(other)) return;
    g->Goal();
}

}  // namespace nk
